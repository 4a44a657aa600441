// Command lines that CommandLineToArgvW splits back into the very arguments
// they were built from, whatever blanks, quotes or backslashes those hold.
#ifndef RANVIK_PLATFORM_WIN32_ARGUMENT_QUOTING_H_
#define RANVIK_PLATFORM_WIN32_ARGUMENT_QUOTING_H_

#include <string>
#include <vector>

namespace platform {

// The command line for `program` (argument 0) and `arguments`. Argument 0 is
// always quoted and taken literally by the splitter, so it must hold no quote,
// which a Windows path never does.
std::u16string BuildCommandLine(const std::u16string& program, const std::vector<std::u16string>& arguments);

}  // namespace platform

#endif  // RANVIK_PLATFORM_WIN32_ARGUMENT_QUOTING_H_
