/*
 * Hands the process's arguments, its program's path and full paths to the callers as UTF-16,
 * converted from the system's UTF-8 bytes. Both path lookups start with PATH_MAX bytes and double
 * the buffer until the answer fits.
 */
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/platform.h"
#include "platform/system_error.h"
#include "platform/utf.h"

namespace platform {

const char16_t kPathSeparator = u'/';

ranvik::Status CommandLineArguments(int argc, char** argv, std::vector<std::u16string>* arguments) {
  arguments->clear();
  for (int i = 0; i < argc; ++i) arguments->push_back(Utf16FromUtf8(argv[i]));
  return ranvik::Status::OK();
}

ranvik::Status RunningProgramPath(std::u16string* path) {
  const char kLink[] = "/proc/self/exe";
  std::string target(PATH_MAX, '\0');
  for (;;) {
    const ssize_t length = readlink(kLink, &target[0], target.size());
    if (length < 0) return SystemError(kLink, errno);
    // readlink cuts a long target silently and adds no terminator, so a result that fills the
    // buffer counts as possibly cut.
    if (static_cast<size_t>(length) < target.size()) {
      target.resize(static_cast<size_t>(length));
      *path = Utf16FromUtf8(target);
      return ranvik::Status::OK();
    }
    target.resize(target.size() * 2);  // the link may have been cut short: try with more room
  }
}

// Works on the text alone: in /home, "./a" gives "/home/a", "../a" gives "/home/../a" and "."
// gives "/home/".
ranvik::Status FullPath(const std::u16string& path, std::u16string* fullPath) {
  if (!path.empty() && path[0] == kPathSeparator) {
    *fullPath = path;
    return ranvik::Status::OK();
  }
  std::string folder(PATH_MAX, '\0');
  while (getcwd(&folder[0], folder.size()) == nullptr) {
    // ERANGE means only that the buffer is too small; any other error, such as a removed current
    // folder, would not go away with more room.
    if (errno != ERANGE) return SystemError("the current folder", errno);
    folder.resize(folder.size() * 2);
  }
  folder.resize(folder.find('\0'));
  // Only the root folder already ends with a slash; a second one would give "//a".
  if (folder.back() != '/') folder += '/';
  // "." and a leading "./" name the current folder itself.
  std::u16string rest = path == u"." ? u"" : path;
  while (rest.compare(0, 2, u"./") == 0) rest.erase(0, 2);
  *fullPath = Utf16FromUtf8(folder) + rest;
  return ranvik::Status::OK();
}

}  // namespace platform
