#include "tools/ranvik/terminal_text.h"

#include <clocale>
#include <cstdio>

#include "platform/charset.h"
#include "platform/utf.h"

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

// C0 controls and DEL in every set; the C1 controls too in UTF-8, where
// they are characters of their own (elsewhere such bytes may be parts of one).
bool IsControl(char32_t character, bool utf8) {
  return character < 0x20 || character == 0x7F || (utf8 && character >= 0x80 && character < 0xA0);
}

}  // namespace

void TakeTheEnvironmentsLocale() { std::setlocale(LC_CTYPE, ""); }

std::string OneLine(const std::string& text) {
  const bool utf8 = platform::TerminalIsUtf8();
  std::string out;
  for (size_t at = 0; at < text.size();) {
    // Other sets are taken as they come: their bytes from 0x80 on belong to
    // characters, and the texts shown are in the terminal's set already.
    char32_t character = static_cast<unsigned char>(text[at]);
    const size_t length = utf8 ? platform::Utf8SequenceLength(text, at, &character) : 1;
    if (length == 0) {
      AppendEscape(static_cast<unsigned char>(text[at++]), &out);  // no UTF-8
      continue;
    }
    if (IsControl(character, utf8)) {
      for (size_t i = 0; i < length; ++i) AppendEscape(static_cast<unsigned char>(text[at + i]), &out);
    } else {
      out.append(text, at, length);
    }
    at += length;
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
