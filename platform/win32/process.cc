// Starting a program of ours: directly, without the shell, hidden; detached or
// waited for.
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/argument_quoting.h"
#include "platform/system_error.h"

namespace platform {

std::u16string ProgramFileName(const std::u16string& name) { return name + u".exe"; }

namespace {

// Starts the program hidden, without a console window and inheriting no handle.
ranvik::Status StartHidden(const std::u16string& program, const std::vector<std::u16string>& arguments,
                           const std::u16string& workingFolder, PROCESS_INFORMATION* started) {
  std::u16string commandLine = BuildCommandLine(program, arguments);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  *started = {};
  if (!CreateProcessW(reinterpret_cast<const wchar_t*>(program.c_str()),
                      reinterpret_cast<wchar_t*>(&commandLine[0]), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                      nullptr, reinterpret_cast<const wchar_t*>(workingFolder.c_str()), &startup, started)) {
    return SystemError(program, GetLastError());
  }
  CloseHandle(started->hThread);
  return ranvik::Status::OK();
}

}  // namespace

ranvik::Status StartDetached(const std::u16string& program, const std::vector<std::u16string>& arguments,
                             const std::u16string& workingFolder) {
  PROCESS_INFORMATION started;
  RANVIK_RETURN_IF_ERROR(StartHidden(program, arguments, workingFolder, &started));
  // Keeping no handle lets the program run on by itself.
  CloseHandle(started.hProcess);
  return ranvik::Status::OK();
}

ranvik::Status RunToCompletion(const std::u16string& program, const std::vector<std::u16string>& arguments,
                               const std::u16string& workingFolder, int* exitStatus) {
  PROCESS_INFORMATION started;
  RANVIK_RETURN_IF_ERROR(StartHidden(program, arguments, workingFolder, &started));
  DWORD code = 0;
  const bool ended =
      WaitForSingleObject(started.hProcess, INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(started.hProcess, &code);
  const DWORD error = GetLastError();
  CloseHandle(started.hProcess);
  if (!ended) return SystemError(program, error);
  *exitStatus = static_cast<int>(code);
  return ranvik::Status::OK();
}

// Windows has no file-size limit of a process.
void FailWritesBeyondFileSizeLimit() {}

}  // namespace platform
