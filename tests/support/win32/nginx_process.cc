// Under Wine, CreateProcessW runs the Unix nginx as a Unix process. Its handle
// cannot be waited for, so a start is seen by its port, and nginx is stopped
// by its own "-s stop", which signals the process named in its pid file.
#include "tests/support/nginx_process.h"

#include <windows.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/utf.h"
#include "platform/win32/argument_quoting.h"
#include "tests/support/loopback.h"
#include "tests/support/temp_folder.h"

namespace ranvik_test {
namespace {

const char kNginx[] = "/usr/sbin/nginx";

// A function of Wine's kernel32 that converts between DOS and Unix paths:
// wine_get_unix_file_name or wine_get_dos_file_name.
template <typename Function>
Function WineFunction(const char* name) {
  const FARPROC function = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name);
  if (function == nullptr) throw std::runtime_error("nginx runs only under Wine, which has no " + std::string(name));
  return reinterpret_cast<Function>(reinterpret_cast<void*>(function));
}

std::u16string DosPath(const std::string& unixPath) {
  const auto toDos = WineFunction<WCHAR* (*)(const char*)>("wine_get_dos_file_name");
  WCHAR* dos = toDos(unixPath.c_str());
  if (dos == nullptr) throw std::runtime_error("no DOS path for " + unixPath);
  const std::u16string path(reinterpret_cast<const char16_t*>(dos));
  HeapFree(GetProcessHeap(), 0, dos);
  return path;
}

// Runs the Unix program with `arguments`, without waiting for it.
bool Launch(const std::string& unixProgram, const std::vector<std::string>& arguments) {
  const std::u16string program = DosPath(unixProgram);
  std::vector<std::u16string> wideArguments;
  for (const std::string& argument : arguments) wideArguments.push_back(platform::Utf16FromUtf8(argument));
  std::u16string commandLine = platform::BuildCommandLine(program, wideArguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(reinterpret_cast<const wchar_t*>(program.c_str()), reinterpret_cast<wchar_t*>(&commandLine[0]),
                      nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

// Waits, up to a few seconds, until `holds` does.
template <typename Condition>
bool Await(Condition holds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (holds()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

bool AwaitAccepting(uint16_t port, bool accepting) {
  return Await([&] { return Accepts(port) == accepting; });
}

}  // namespace

std::string NginxPath(const std::string& path) {
  const auto toUnix = WineFunction<char* (*)(const WCHAR*)>("wine_get_unix_file_name");
  const std::u16string wide = platform::Utf16FromUtf8(path);
  char* unixPath = toUnix(reinterpret_cast<const WCHAR*>(wide.c_str()));
  if (unixPath == nullptr) throw std::runtime_error("no Unix path for " + path);
  const std::string converted(unixPath);
  HeapFree(GetProcessHeap(), 0, unixPath);
  return converted;
}

// Wine's user is the Unix user. nginx heeds the line only when run by root,
// and then takes the group of the same name.
std::string NginxUserDirective() {
  wchar_t name[256];
  DWORD length = 256;
  if (!GetUserNameW(name, &length)) throw std::runtime_error("no name for the current user");
  return "user " + platform::Utf8FromUtf16(reinterpret_cast<const char16_t*>(name)) + ";\n";
}

bool RunUnixProgram(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& lastFile, const std::string& lastFileEnding) {
  if (!Launch(program, arguments)) return false;
  return Await([&] {
    const std::string bytes = ReadFile(lastFile);
    return bytes.size() >= lastFileEnding.size() &&
           bytes.compare(bytes.size() - lastFileEnding.size(), std::string::npos, lastFileEnding) == 0;
  });
}

bool StartNginx(const std::vector<std::string>& arguments, uint16_t port, intptr_t* process) {
  *process = 0;
  return Launch(kNginx, arguments) && AwaitAccepting(port, true);
}

void StopNginx(intptr_t, const std::vector<std::string>& arguments, uint16_t port) {
  std::vector<std::string> stop = arguments;
  stop.insert(stop.end(), {"-s", "stop"});
  if (Launch(kNginx, stop)) AwaitAccepting(port, false);
}

}  // namespace ranvik_test
