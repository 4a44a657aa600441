// Texts as the tool shows them on a terminal: in the locale's character set,
// or in UTF-8 where the locale names none, and always on one line.
//
// One thread at a time: the choice of character set is the process's locale.
#ifndef RANVIK_TOOLS_RANVIK_TERMINAL_TEXT_H_
#define RANVIK_TOOLS_RANVIK_TERMINAL_TEXT_H_

#include <string>

namespace ranvik_cli {

// Takes the character set of the environment's locale. The C locale that cron
// and `env -i` give names none, and showing '?' for every character beyond
// ASCII helps nobody there, so texts are then written as UTF-8. Called once,
// before any text is shown.
void ChooseTerminalCharset();

// The text with every byte that is no character of the terminal's set, and
// every control character (a line end, a tab), written as an escape: \n, \r,
// \t or \xHH for each byte. The result is one line that can be read back.
std::string OneLine(const std::string& text);

// A database text (GBK) as a field of a line that the tool shows.
std::string ShownText(const std::string& gbk);

}  // namespace ranvik_cli

#endif  // RANVIK_TOOLS_RANVIK_TERMINAL_TEXT_H_
