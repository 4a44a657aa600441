// Starting a program of ours: directly, without the shell, hidden; detached or
// waited for.
#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "platform/platform.h"
#include "platform/utf.h"
#include "platform/win32/argument_quoting.h"
#include "platform/system_error.h"

namespace platform {

std::u16string ProgramFileName(const std::u16string& name) { return name + u".exe"; }

namespace {

// A start that a busy system fails with ERROR_INTERNAL_ERROR (seen under
// Wine with twenty generators started at once) succeeds when tried again.
constexpr int kStartTries = 3;

// Starts the program as CreateProcessW does with these settings; a null
// working folder is ours.
ranvik::Status Start(const std::u16string& program, const std::vector<std::u16string>& arguments,
                     const char16_t* workingFolder, STARTUPINFOW* startup, BOOL inheritsHandles, DWORD flags,
                     PROCESS_INFORMATION* started) {
  for (int tries = 1;; ++tries) {
    std::u16string commandLine = BuildCommandLine(program, arguments);
    *started = {};
    if (CreateProcessW(reinterpret_cast<const wchar_t*>(program.c_str()),
                       reinterpret_cast<wchar_t*>(&commandLine[0]), nullptr, nullptr, inheritsHandles, flags, nullptr,
                       reinterpret_cast<const wchar_t*>(workingFolder), startup, started)) {
      break;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_INTERNAL_ERROR || tries == kStartTries) return SystemError(program, error);
    Sleep(100 * tries);
  }
  CloseHandle(started->hThread);
  return ranvik::Status::OK();
}

// Starts the program hidden, without a console window and inheriting no handle.
ranvik::Status StartHidden(const std::u16string& program, const std::vector<std::u16string>& arguments,
                           const std::u16string& workingFolder, PROCESS_INFORMATION* started) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  return Start(program, arguments, workingFolder.c_str(), &startup, FALSE, CREATE_NO_WINDOW, started);
}

// Waits until the started program has ended and takes its exit code.
ranvik::Status WaitForExit(const std::u16string& program, const PROCESS_INFORMATION& started, int* exitStatus) {
  DWORD code = 0;
  const bool ended =
      WaitForSingleObject(started.hProcess, INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(started.hProcess, &code);
  const DWORD error = GetLastError();
  CloseHandle(started.hProcess);
  if (!ended) return SystemError(program, error);
  *exitStatus = static_cast<int>(code);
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
  return WaitForExit(program, started, exitStatus);
}

ranvik::Status RunTool(const std::u16string& program, const std::vector<std::u16string>& arguments,
                       int* exitStatus) {
  // The tool inherits two handles made for it, and only those: the null
  // device and a copy of our standard error (the null device when we have none).
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  HANDLE null = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                            OPEN_EXISTING, 0, nullptr);
  if (null == INVALID_HANDLE_VALUE) return SystemError(u"NUL", GetLastError());
  HANDLE errors = nullptr;
  const HANDLE ours = GetStdHandle(STD_ERROR_HANDLE);
  if (ours == nullptr || ours == INVALID_HANDLE_VALUE ||
      !DuplicateHandle(GetCurrentProcess(), ours, GetCurrentProcess(), &errors, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
    errors = nullptr;
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  startup.wShowWindow = SW_HIDE;
  startup.hStdInput = null;
  startup.hStdOutput = null;
  startup.hStdError = errors != nullptr ? errors : null;
  PROCESS_INFORMATION started;
  const ranvik::Status begun = Start(program, arguments, nullptr, &startup, TRUE, 0, &started);
  CloseHandle(null);
  if (errors != nullptr) CloseHandle(errors);
  RANVIK_RETURN_IF_ERROR(begun);
  return WaitForExit(program, started, exitStatus);
}

ranvik::Status FindProgramOnPath(const std::u16string& name, std::u16string* path) {
  const wchar_t* variable = _wgetenv(L"PATH");
  const std::u16string folders = variable != nullptr ? reinterpret_cast<const char16_t*>(variable) : u"";
  const std::u16string file = ProgramFileName(name);
  for (size_t begin = 0; begin < folders.size();) {
    const size_t end = std::min(folders.find(u';', begin), folders.size());
    if (end > begin) {
      const std::u16string candidate = folders.substr(begin, end - begin) + u"\\" + file;
      const DWORD attributes = GetFileAttributesW(reinterpret_cast<const wchar_t*>(candidate.c_str()));
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        *path = candidate;
        return ranvik::Status::OK();
      }
    }
    begin = end + 1;
  }
  return ranvik::Status::NotFound(Utf8FromUtf16(file), "not found in any folder of PATH");
}

// Windows has no file-size limit of a process.
void FailWritesBeyondFileSizeLimit() {}

}  // namespace platform
