#include "tools/ranvik/terminal_text.h"

#include <clocale>

#include "platform/charset.h"
#include "platform/utf.h"

namespace ranvik_cli {

void TakeTheEnvironmentsLocale() { std::setlocale(LC_CTYPE, ""); }

std::string OneLine(const std::string& text) {
  // Other sets are taken as they come: their bytes from 0x80 on belong to
  // characters, and the texts shown are in the terminal's set already.
  return platform::EscapedLine(text, platform::TerminalIsUtf8());
}

std::string ShownText(const std::string& gbk) {
  std::string shown;
  // A terminal set that the system cannot convert to at all: the bytes, escaped.
  if (!platform::TerminalTextFromGbk(gbk, &shown).ok()) return OneLine(gbk);
  return OneLine(shown);
}

}  // namespace ranvik_cli
