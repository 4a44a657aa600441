// The command line, the running program's path and full paths, from the wide
// Win32 calls.
#include <windows.h>
#include <shellapi.h>

#include "platform/platform.h"
#include "platform/system_error.h"

namespace platform {

const char16_t kPathSeparator = u'\\';

ranvik::Status CommandLineArguments(int /*argc*/, char** /*argv*/, std::vector<std::u16string>* arguments) {
  arguments->clear();
  int count = 0;
  wchar_t** split = CommandLineToArgvW(GetCommandLineW(), &count);
  if (split == nullptr) return SystemError("the command line", GetLastError());
  for (int i = 0; i < count; ++i) arguments->emplace_back(reinterpret_cast<const char16_t*>(split[i]));
  LocalFree(split);
  return ranvik::Status::OK();
}

ranvik::Status RunningProgramPath(std::u16string* path) {
  std::u16string found(MAX_PATH, u'\0');
  for (;;) {
    const DWORD room = static_cast<DWORD>(found.size());
    const DWORD length = GetModuleFileNameW(nullptr, reinterpret_cast<wchar_t*>(&found[0]), room);
    if (length == 0) return SystemError("the running program", GetLastError());
    if (length < room) {
      found.resize(length);
      *path = found;
      return ranvik::Status::OK();
    }
    found.resize(found.size() * 2);  // the path was cut short: try with more room
  }
}

ranvik::Status FullPath(const std::u16string& path, std::u16string* fullPath) {
  const wchar_t* wide = reinterpret_cast<const wchar_t*>(path.c_str());
  std::u16string found(MAX_PATH, u'\0');
  for (;;) {
    const DWORD room = static_cast<DWORD>(found.size());
    const DWORD length = GetFullPathNameW(wide, room, reinterpret_cast<wchar_t*>(&found[0]), nullptr);
    if (length == 0) return SystemError(path, GetLastError());
    if (length < room) {
      found.resize(length);
      *fullPath = found;
      return ranvik::Status::OK();
    }
    found.resize(length);  // the length that it needs, its NUL included
  }
}

}  // namespace platform
