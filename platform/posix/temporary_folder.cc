// Where temporary files go on POSIX systems.
#include <cstdlib>

#include "platform/platform.h"
#include "platform/utf.h"

namespace platform {

std::u16string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  std::string path = folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return Utf16FromUtf8(path);
}

}  // namespace platform
