// Runs a program for an end-to-end test through CreateProcessW, its output
// caught in temporary files and its arguments quoted as the platform splits them.
#include "tests/support/run_program.h"

#include <windows.h>

#include <cwchar>
#include <cwctype>
#include <stdexcept>

#include "platform/utf.h"
#include "platform/win32/argument_quoting.h"

namespace ranvik_test {
namespace {

// How long a program under test may run before it counts as hung.
constexpr DWORD kRunLimitMilliseconds = 120 * 1000;

std::u16string Wide(const std::string& text) { return platform::Utf16FromUtf8(text); }

// An inheritable temporary file that goes away when its handle is closed.
HANDLE CreateCaptureFile() {
  wchar_t folder[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"out", 0, name) == 0) {
    throw std::runtime_error("no temporary file");
  }
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  const HANDLE file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                                  nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("no temporary file");
  return file;
}

std::string ReadCaptured(HANDLE file) {
  std::string text;
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  CloseHandle(file);
  return text;
}

std::u16string VariableName(const std::u16string& entry) {
  // A leading '=' belongs to the name (the system's per-drive folder entries).
  std::u16string name = entry.substr(0, entry.find(u'=', 1));
  for (char16_t& c : name) c = static_cast<char16_t>(std::towupper(c));
  return name;
}

// Our environment with `added` entries put in, each replacing one of its name.
std::u16string EnvironmentBlock(const std::vector<std::string>& added) {
  std::vector<std::u16string> entries;
  for (const std::string& entry : added) entries.push_back(Wide(entry));
  wchar_t* own = GetEnvironmentStringsW();
  std::u16string block;
  for (const wchar_t* entry = own; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    const std::u16string text(reinterpret_cast<const char16_t*>(entry));
    bool replaced = false;
    for (const std::u16string& put : entries) replaced = replaced || VariableName(put) == VariableName(text);
    if (!replaced) block += text + u'\0';
  }
  FreeEnvironmentStringsW(own);
  for (const std::u16string& put : entries) block += put + u'\0';
  return block + u'\0';
}

}  // namespace

ProgramOutcome RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& workingFolder, const std::vector<std::string>& environment) {
  std::vector<std::u16string> wideArguments;
  for (const std::string& argument : arguments) wideArguments.push_back(Wide(argument));
  const std::u16string wideProgram = Wide(program);
  std::u16string commandLine = platform::BuildCommandLine(wideProgram, wideArguments);
  const std::u16string folder = Wide(workingFolder);
  std::u16string block = EnvironmentBlock(environment);

  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = CreateCaptureFile();
  startup.hStdError = CreateCaptureFile();
  PROCESS_INFORMATION started = {};
  ProgramOutcome outcome = {-1, "", ""};
  if (CreateProcessW(reinterpret_cast<const wchar_t*>(wideProgram.c_str()), reinterpret_cast<wchar_t*>(&commandLine[0]),
                     nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT, &block[0],
                     folder.empty() ? nullptr : reinterpret_cast<const wchar_t*>(folder.c_str()), &startup, &started)) {
    DWORD status = 0;
    if (WaitForSingleObject(started.hProcess, kRunLimitMilliseconds) == WAIT_OBJECT_0 &&
        GetExitCodeProcess(started.hProcess, &status)) {
      outcome.exitStatus = static_cast<int>(status);
    } else {
      TerminateProcess(started.hProcess, 1);
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
  }
  outcome.standardOutput = ReadCaptured(startup.hStdOutput);
  outcome.standardError = ReadCaptured(startup.hStdError);
  return outcome;
}

bool WaitForFile(const std::string& path, double seconds) {
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
  const std::u16string wide = Wide(path);
  while (GetFileAttributesW(reinterpret_cast<const wchar_t*>(wide.c_str())) == INVALID_FILE_ATTRIBUTES) {
    if (GetTickCount64() > deadline) return false;
    Sleep(20);
  }
  return true;
}

}  // namespace ranvik_test
