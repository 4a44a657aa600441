#include "tools/ranvik/terminal_text.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "platform/charset.h"

namespace ranvik_cli {
namespace {

void AppendEscape(unsigned char byte, std::string* out) {
  static const char kShort[] = "\tt\nn\rr";  // pairs: the byte, then its letter
  for (size_t i = 0; i + 1 < sizeof kShort; i += 2) {
    if (byte == static_cast<unsigned char>(kShort[i])) {
      *out += '\\';
      *out += kShort[i + 1];
      return;
    }
  }
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\x%02X", byte);
  *out += escape;
}

}  // namespace

void ChooseTerminalCharset() {
  const char* chosen = std::setlocale(LC_CTYPE, "");
  if (chosen != nullptr && std::strcmp(chosen, "C") != 0 && std::strcmp(chosen, "POSIX") != 0) return;
  std::setlocale(LC_CTYPE, "C.UTF-8");
}

std::string OneLine(const std::string& text) {
  std::string out;
  std::mbstate_t state{};
  for (size_t at = 0; at < text.size();) {
    wchar_t character;
    const size_t length = std::mbrtowc(&character, text.data() + at, text.size() - at, &state);
    if (length == static_cast<size_t>(-1) || length == static_cast<size_t>(-2)) {
      AppendEscape(static_cast<unsigned char>(text[at++]), &out);  // no character of the set
      state = std::mbstate_t{};
      continue;
    }
    const size_t taken = length == 0 ? 1 : length;  // 0: a NUL byte
    if (length == 0 || std::iswcntrl(static_cast<std::wint_t>(character))) {
      for (size_t i = 0; i < taken; ++i) AppendEscape(static_cast<unsigned char>(text[at + i]), &out);
    } else {
      out.append(text, at, taken);
    }
    at += taken;
  }
  return out;
}

std::string ShownText(const std::string& gbk) {
  std::string shown;
  // A terminal set that the system cannot convert to at all: the bytes, escaped.
  if (!platform::TerminalTextFromGbk(gbk, &shown).ok()) return OneLine(gbk);
  return OneLine(shown);
}

}  // namespace ranvik_cli
