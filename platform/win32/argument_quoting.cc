#include "platform/win32/argument_quoting.h"

namespace platform {
namespace {

bool NeedsQuotes(const std::u16string& argument) {
  return argument.empty() || argument.find_first_of(u" \t\n\v\"") != std::u16string::npos;
}

// Appends one argument by the splitter's rules: backslashes are literal unless
// they stand before a quote, where 2n backslashes give n and \" gives a quote.
void AppendArgument(const std::u16string& argument, std::u16string* line) {
  if (!NeedsQuotes(argument)) {
    *line += argument;
    return;
  }
  line->push_back(u'"');
  size_t backslashes = 0;
  for (const char16_t c : argument) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    // Before a quote every backslash is doubled, and the quote itself escaped.
    line->append(c == u'"' ? 2 * backslashes + 1 : backslashes, u'\\');
    line->push_back(c);
    backslashes = 0;
  }
  // Backslashes before the closing quote are doubled so that it stays a quote.
  line->append(2 * backslashes, u'\\');
  line->push_back(u'"');
}

}  // namespace

std::u16string BuildCommandLine(const std::u16string& program, const std::vector<std::u16string>& arguments) {
  std::u16string line = u"\"" + program + u"\"";
  for (const std::u16string& argument : arguments) {
    line.push_back(u' ');
    AppendArgument(argument, &line);
  }
  return line;
}

}  // namespace platform
