// Where temporary files go on Windows.
#include <windows.h>

#include "platform/platform.h"

namespace platform {

std::u16string TemporaryFolder() {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
  // A length above MAX_PATH is the size needed, with no path stored.
  if (length == 0 || length > MAX_PATH) return u".";
  std::u16string path(reinterpret_cast<const char16_t*>(buffer), length);
  while (path.size() > 3 && (path.back() == u'\\' || path.back() == u'/')) path.pop_back();
  return path;
}

}  // namespace platform
