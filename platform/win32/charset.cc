// GBK texts through the code-page calls: every conversion goes by way of
// UTF-16, from code page 936 or UTF-8 and to the target code page.
#include "platform/charset.h"

#include <windows.h>

#include <string>

namespace platform {
namespace {

constexpr UINT kGbk = 936;

// The UTF-16 text of `bytes` in `codePage`; false when they are none.
bool WideFromCodePage(UINT codePage, const char* bytes, size_t size, std::wstring* wide) {
  wide->clear();
  if (size == 0) return true;  // the calls take an empty input for a failure
  const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, static_cast<int>(size), nullptr, 0);
  if (length == 0) return false;
  wide->resize(static_cast<size_t>(length));
  return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, static_cast<int>(size), &(*wide)[0], length) ==
         length;
}

// The UTF-16 text of GBK bytes, each byte that starts no GBK character read
// as '?', character by character as iconv's lossy conversion does.
std::wstring WideFromGbkOrQuestionMarks(const std::string& gbk) {
  std::wstring wide;
  std::wstring character;
  for (size_t at = 0; at < gbk.size();) {
    const bool lead = IsDBCSLeadByteEx(kGbk, static_cast<BYTE>(gbk[at])) && at + 1 < gbk.size();
    const size_t size = lead ? 2 : 1;
    if (WideFromCodePage(kGbk, gbk.data() + at, size, &character)) {
      wide += character;
      at += size;
    } else {
      wide += L'?';
      ++at;
    }
  }
  return wide;
}

// `wide` in `codePage`. An exact conversion fails on a character that the
// code page lacks; a lossy one lets the system approximate it or put the code
// page's default character, '?' in those of terminals.
bool CodePageFromWide(UINT codePage, const std::wstring& wide, bool exact, std::string* bytes) {
  bytes->clear();
  if (wide.empty()) return true;
  // UTF-8 has every character, and the call refuses the checks for it.
  const bool checked = exact && codePage != CP_UTF8;
  const DWORD flags = checked ? WC_NO_BEST_FIT_CHARS : 0;
  BOOL usedDefault = FALSE;
  BOOL* const usedDefaultOrNull = checked ? &usedDefault : nullptr;
  const int size = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, nullptr, usedDefaultOrNull);
  if (length == 0 || usedDefault) return false;
  bytes->resize(static_cast<size_t>(length));
  return WideCharToMultiByte(codePage, flags, wide.data(), size, &(*bytes)[0], length, nullptr, nullptr) == length;
}

// `text` from one code page to another, exactly; false, and nothing in
// *converted, when it is no text of `from` or holds what `to` lacks.
bool ConvertExactly(UINT from, UINT to, const std::string& text, std::string* converted) {
  std::wstring wide;
  if (WideFromCodePage(from, text.data(), text.size(), &wide) && CodePageFromWide(to, wide, true, converted)) {
    return true;
  }
  converted->clear();
  return false;
}

// The console's output code page, or the ANSI code page without a console;
// read once, as the conversions to it are set up once.
UINT TerminalCodePage() {
  static const UINT console = GetConsoleOutputCP();
  static const UINT codePage = console != 0 ? console : GetACP();
  return codePage;
}

}  // namespace

ranvik::Status GbkFromUtf8(const std::string& utf8, std::string* gbk) {
  if (ConvertExactly(CP_UTF8, kGbk, utf8, gbk)) return ranvik::Status::OK();
  return ranvik::Status::InvalidArgument("", "the text is no UTF-8 or holds a character that GBK (code page 936) lacks");
}

ranvik::Status Utf8FromGbk(const std::string& gbk, std::string* utf8) {
  if (ConvertExactly(kGbk, CP_UTF8, gbk, utf8)) return ranvik::Status::OK();
  return ranvik::Status::InvalidArgument("", "the text is no GBK (code page 936)");
}

ranvik::Status TerminalTextFromGbk(const std::string& gbk, std::string* shown) {
  const UINT codePage = TerminalCodePage();
  if (CodePageFromWide(codePage, WideFromGbkOrQuestionMarks(gbk), false, shown)) return ranvik::Status::OK();
  shown->clear();
  return ranvik::Status::IOError("", "no conversion to the terminal's code page " + std::to_string(codePage) +
                                         ": error " + std::to_string(GetLastError()));
}

bool TerminalIsUtf8() { return TerminalCodePage() == CP_UTF8; }

}  // namespace platform
