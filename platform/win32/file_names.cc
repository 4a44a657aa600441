// What stands at a name, and where temporary files go, on Windows.
#include <windows.h>

#include "platform/platform.h"

namespace platform {

bool NameExists(const std::u16string& path) {
  // Any failure but the two "missing" codes, denied access for one, counts as an existing name.
  if (GetFileAttributesW(reinterpret_cast<const wchar_t*>(path.c_str())) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD error = GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

std::u16string TemporaryFolder() {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
  // With too small a buffer GetTempPathW returns the size it needs, above MAX_PATH.
  if (length == 0 || length > MAX_PATH) return u".";
  std::u16string path(reinterpret_cast<const char16_t*>(buffer), length);
  while (path.size() > 3 && (path.back() == u'\\' || path.back() == u'/')) path.pop_back();
  return path;
}

}  // namespace platform
