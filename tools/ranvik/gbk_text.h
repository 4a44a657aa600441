// Conversions of database texts, which are GBK (code page 936) bytes, to and
// from the UTF-8 of CSV files and the character set of the terminal.
//
// Converters are made once per process; one thread at a time.
#ifndef RANVIK_TOOLS_RANVIK_GBK_TEXT_H_
#define RANVIK_TOOLS_RANVIK_GBK_TEXT_H_

#include <string>

namespace ranvik_cli {

// False when `utf8` is no valid UTF-8 or holds a character that GBK lacks.
bool GbkFromUtf8(const std::string& utf8, std::string* gbk);

// False when `gbk` is no valid GBK text.
bool Utf8FromGbk(const std::string& gbk, std::string* utf8);

// The text in the character set of the current locale (setlocale must have
// run); what cannot be shown there becomes '?'.
std::string ShownFromGbk(const std::string& gbk);

}  // namespace ranvik_cli

#endif  // RANVIK_TOOLS_RANVIK_GBK_TEXT_H_
