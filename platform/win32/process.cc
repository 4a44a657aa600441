// Starting a program of ours: directly, without the shell, hidden and detached.
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/argument_quoting.h"
#include "platform/system_error.h"

namespace platform {

std::u16string ProgramFileName(const std::u16string& name) { return name + u".exe"; }

ranvik::Status StartDetached(const std::u16string& program, const std::vector<std::u16string>& arguments,
                             const std::u16string& workingFolder) {
  std::u16string commandLine = BuildCommandLine(program, arguments);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION started = {};
  // No handles are inherited and a console program gets no console window.
  if (!CreateProcessW(reinterpret_cast<const wchar_t*>(program.c_str()),
                      reinterpret_cast<wchar_t*>(&commandLine[0]), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                      nullptr, reinterpret_cast<const wchar_t*>(workingFolder.c_str()), &startup, &started)) {
    return SystemError(program, GetLastError());
  }
  // Keeping no handle lets the program run on by itself.
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return ranvik::Status::OK();
}

// Windows has no file-size limit of a process.
void FailWritesBeyondFileSizeLimit() {}

}  // namespace platform
