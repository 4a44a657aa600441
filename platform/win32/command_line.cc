// The command line and the running program's path, from the wide Win32 calls.
#include <windows.h>
#include <shellapi.h>

#include "platform/platform.h"
#include "platform/win32/last_error.h"

namespace platform {

const char16_t kPathSeparator = u'\\';

std::vector<std::u16string> CommandLineArguments(int /*argc*/, char** /*argv*/) {
  std::vector<std::u16string> arguments;
  int count = 0;
  wchar_t** split = CommandLineToArgvW(GetCommandLineW(), &count);
  if (split == nullptr) {
    Fail();
    return arguments;
  }
  for (int i = 0; i < count; ++i) arguments.emplace_back(reinterpret_cast<const char16_t*>(split[i]));
  LocalFree(split);
  return arguments;
}

std::u16string RunningProgramPath() {
  std::u16string path(MAX_PATH, u'\0');
  for (;;) {
    const DWORD room = static_cast<DWORD>(path.size());
    const DWORD length = GetModuleFileNameW(nullptr, reinterpret_cast<wchar_t*>(&path[0]), room);
    if (length == 0) {
      Fail();
      return std::u16string();
    }
    if (length < room) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);  // the path was cut short: try with more room
  }
}

}  // namespace platform
