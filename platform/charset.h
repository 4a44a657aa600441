// Conversions of GBK texts (code page 936, the character set of database
// texts) to and from UTF-8, and to the character set of the terminal: on
// POSIX the one of the user's locale (LC_ALL, LC_CTYPE, LANG), on Windows the
// console's output code page (the ANSI code page when there is no console).
//
// Each conversion is set up on first use and kept for the life of the
// process, so the terminal's character set is read once. Safe from one
// thread at a time.
#ifndef RANVIK_PLATFORM_CHARSET_H_
#define RANVIK_PLATFORM_CHARSET_H_

#include <string>

#include "platform/status.h"

namespace platform {

// Each call leaves *gbk, *utf8 or *shown empty when it fails.

// Fails (invalid argument) when `utf8` is no UTF-8 or holds a character that
// GBK lacks.
ranvik::Status GbkFromUtf8(const std::string& utf8, std::string* gbk);

// Fails (invalid argument) when `gbk` is no GBK text.
ranvik::Status Utf8FromGbk(const std::string& gbk, std::string* utf8);

// The text as the terminal shows it: a character that the terminal's
// character set lacks is approximated or becomes '?', and so does every byte
// that starts no GBK character. Fails (I/O error) only when the system cannot
// convert to that character set at all.
ranvik::Status TerminalTextFromGbk(const std::string& gbk, std::string* shown);

// Whether the terminal's character set, the one TerminalTextFromGbk converts
// to, is UTF-8.
bool TerminalIsUtf8();

}  // namespace platform

#endif  // RANVIK_PLATFORM_CHARSET_H_
