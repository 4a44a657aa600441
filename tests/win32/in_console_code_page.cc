// in_console_code_page CODEPAGE PROGRAM [ARGUMENT...]: sets the output code
// page of this process's console, then runs PROGRAM in that console with the
// same standard handles and waits for it. Tests start it with a console of
// its own (CREATE_NO_WINDOW) to choose the terminal character set of the
// program under test without touching any other console.
//
// Exit status: the program's, or 125 when it could not be run.
#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/argument_quoting.h"

namespace {

constexpr int kCannotRun = 125;

int Run(const std::vector<std::u16string>& arguments) {
  if (arguments.size() < 3) return kCannotRun;
  const UINT codePage = static_cast<UINT>(std::wcstoul(reinterpret_cast<const wchar_t*>(arguments[1].c_str()), nullptr, 10));
  if (!SetConsoleOutputCP(codePage)) return kCannotRun;
  const std::u16string& program = arguments[2];
  std::u16string commandLine =
      platform::BuildCommandLine(program, std::vector<std::u16string>(arguments.begin() + 3, arguments.end()));
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started = {};
  if (!CreateProcessW(reinterpret_cast<const wchar_t*>(program.c_str()), reinterpret_cast<wchar_t*>(&commandLine[0]),
                      nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started)) {
    return kCannotRun;
  }
  DWORD status = kCannotRun;
  WaitForSingleObject(started.hProcess, INFINITE);
  GetExitCodeProcess(started.hProcess, &status);
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return static_cast<int>(status);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::u16string> arguments;
  if (!platform::CommandLineArguments(argc, argv, &arguments).ok()) return kCannotRun;
  return Run(arguments);
}
