// What stands at a name, and where temporary files go, on POSIX systems.
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "platform/platform.h"
#include "platform/utf.h"

namespace platform {

bool NameExists(const std::u16string& path) {
  struct stat status;
  return lstat(Utf8FromUtf16(path).c_str(), &status) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

std::u16string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  std::string path = folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return Utf16FromUtf8(path);
}

}  // namespace platform
