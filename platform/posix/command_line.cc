#include <cerrno>
#include <climits>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/utf.h"

namespace platform {

const char16_t kPathSeparator = u'/';

std::vector<std::u16string> CommandLineArguments(int argc, char** argv) {
  std::vector<std::u16string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(Utf16FromUtf8(argv[i]));
  return arguments;
}

std::u16string RunningProgramPath() {
  std::string path(PATH_MAX, '\0');
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", &path[0], path.size());
    if (length < 0) return std::u16string();
    if (static_cast<size_t>(length) < path.size()) {
      path.resize(static_cast<size_t>(length));
      return Utf16FromUtf8(path);
    }
    path.resize(path.size() * 2);  // the link may have been cut short: try with more room
  }
}

}  // namespace platform
