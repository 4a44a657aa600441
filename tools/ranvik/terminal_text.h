// Texts as the tool shows them on a terminal: in the terminal's character set
// (platform/charset.h), and always on one line.
//
// One thread at a time: TakeTheEnvironmentsLocale sets the process's locale.
#ifndef RANVIK_TOOLS_RANVIK_TERMINAL_TEXT_H_
#define RANVIK_TOOLS_RANVIK_TERMINAL_TEXT_H_

#include <string>

namespace ranvik_cli {

// Takes the environment's locale for the character conversions, so that a
// character that the terminal's set lacks is approximated as that locale does
// it (an "a" for an "ā" on an ISO-8859-1 terminal) rather than shown as '?'.
// The set itself does not depend on it: the C locale that cron and `env -i`
// give names none, and texts are then written as UTF-8 all the same.
// Called once, before any text is shown.
void TakeTheEnvironmentsLocale();

// The text with every control character (a line end, a tab) and, on a UTF-8
// terminal, every byte that is no UTF-8 written as an escape: \n, \r, \t or
// \xHH for each byte. The result is one line that can be read back. Texts
// for other terminals are in their set already (ShownText), so their bytes
// beyond ASCII are kept as they are.
std::string OneLine(const std::string& text);

// A database text (GBK) as a field of a line that the tool shows.
std::string ShownText(const std::string& gbk);

}  // namespace ranvik_cli

#endif  // RANVIK_TOOLS_RANVIK_TERMINAL_TEXT_H_
