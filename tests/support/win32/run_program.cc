// Runs a program for an end-to-end test through CreateProcessW, its output
// caught in temporary files and its arguments quoted as the platform splits them.
// The message boxes that it shows are real: each is read and closed with its
// OK button, and recorded on standard output as the POSIX layer prints a
// message, "caption：text" in UTF-8, so that the same tests hold on both.
#include "tests/support/run_program.h"

#include <windows.h>

#include <cwchar>
#include <cwctype>
#include <set>
#include <stdexcept>

#include "platform/utf.h"
#include "platform/win32/argument_quoting.h"

namespace ranvik_test {
namespace {

// How long a program under test may run before it counts as hung, and how
// often we look for its message boxes meanwhile.
constexpr ULONGLONG kRunLimitMilliseconds = 120 * 1000;
constexpr DWORD kLookEveryMilliseconds = 20;
// The control of a message box that holds its text.
constexpr int kMessageTextControl = 0xFFFF;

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

std::string Utf8(const wchar_t* text) { return platform::Utf8FromUtf16(reinterpret_cast<const char16_t*>(text)); }

// The message boxes of one program: those closed so far and what they said.
struct MessageBoxes {
  DWORD processId;
  std::set<HWND> closed;
  std::string shown;
};

BOOL CALLBACK CloseIfMessageBox(HWND window, LPARAM context) {
  MessageBoxes& boxes = *reinterpret_cast<MessageBoxes*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t windowClass[16];
  // A box that is not yet visible may not have its texts yet.
  if (owner != boxes.processId || !IsWindowVisible(window) || boxes.closed.count(window) != 0 ||
      GetClassNameW(window, windowClass, 16) == 0 || std::wcscmp(windowClass, L"#32770") != 0) {
    return TRUE;
  }
  wchar_t caption[256] = L"";
  wchar_t text[1024] = L"";
  GetWindowTextW(window, caption, 256);
  GetDlgItemTextW(window, kMessageTextControl, text, 1024);
  boxes.shown += Utf8(caption) + "\xEF\xBC\x9A" + Utf8(text) + "\n";  // the full-width colon
  PostMessageW(window, WM_COMMAND, IDOK, 0);
  boxes.closed.insert(window);
  return TRUE;
}

// Waits for the program to end, closing its message boxes; its exit status,
// or -1 when it is still running at the limit (it is then ended).
int WaitClosingMessageBoxes(const PROCESS_INFORMATION& started, std::string* shown) {
  MessageBoxes boxes = {started.dwProcessId, {}, ""};
  const ULONGLONG deadline = GetTickCount64() + kRunLimitMilliseconds;
  int status = -1;
  for (;;) {
    if (WaitForSingleObject(started.hProcess, kLookEveryMilliseconds) == WAIT_OBJECT_0) {
      DWORD code = 0;
      if (GetExitCodeProcess(started.hProcess, &code)) status = static_cast<int>(code);
      break;
    }
    if (GetTickCount64() > deadline) {
      TerminateProcess(started.hProcess, 1);
      break;
    }
    EnumWindows(CloseIfMessageBox, reinterpret_cast<LPARAM>(&boxes));
  }
  *shown = boxes.shown;
  return status;
}

// A capture file that holds `text`, read from its start.
HANDLE CreateInputFile(const std::string& text) {
  const HANDLE file = CreateCaptureFile();
  DWORD written = 0;
  if (!text.empty() &&
      (!::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) || written != text.size())) {
    throw std::runtime_error("cannot write the standard input");
  }
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  return file;
}

// Runs the program as RunProgram does, with the given standard input and
// process creation flags.
ProgramOutcome Run(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& standardInput, const std::string& workingFolder,
                   const std::vector<std::string>& environment, DWORD flags) {
  std::vector<std::u16string> wideArguments;
  for (const std::string& argument : arguments) wideArguments.push_back(Wide(argument));
  const std::u16string wideProgram = Wide(program);
  std::u16string commandLine = platform::BuildCommandLine(wideProgram, wideArguments);
  const std::u16string folder = Wide(workingFolder);
  std::u16string block = EnvironmentBlock(environment);

  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = CreateInputFile(standardInput);
  startup.hStdOutput = CreateCaptureFile();
  startup.hStdError = CreateCaptureFile();
  PROCESS_INFORMATION started = {};
  ProgramOutcome outcome = {-1, "", ""};
  std::string shown;
  if (CreateProcessW(reinterpret_cast<const wchar_t*>(wideProgram.c_str()), reinterpret_cast<wchar_t*>(&commandLine[0]),
                     nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT | flags, &block[0],
                     folder.empty() ? nullptr : reinterpret_cast<const wchar_t*>(folder.c_str()), &startup, &started)) {
    outcome.exitStatus = WaitClosingMessageBoxes(started, &shown);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
  }
  CloseHandle(startup.hStdInput);
  outcome.standardOutput = ReadCaptured(startup.hStdOutput) + shown;
  outcome.standardError = ReadCaptured(startup.hStdError);
  return outcome;
}

}  // namespace

ProgramOutcome RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& workingFolder, const std::vector<std::string>& environment) {
  return Run(program, arguments, "", workingFolder, environment, 0);
}

ProgramOutcome RunProgramOnTerminal(const std::string& program, const std::vector<std::string>& arguments,
                                    const std::string& workingFolder, TerminalCharset charset,
                                    const std::string& standardInput, const std::vector<std::string>& environment) {
  // The launcher gets a console of its own, without a window, that the
  // program shares with the launcher's standard handles and environment.
  std::vector<std::string> launch = {charset == TerminalCharset::kUtf8 ? "65001" : "20127", program};
  launch.insert(launch.end(), arguments.begin(), arguments.end());
  return Run(IN_CONSOLE_CODE_PAGE_PATH, launch, standardInput, workingFolder, environment, CREATE_NO_WINDOW);
}

std::vector<std::string> MessagesOnOutput() { return {}; }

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
