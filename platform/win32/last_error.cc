/*
 * Keeps the code of the latest recorded failure and turns it into one line of text on request.
 * Fail and FailWith overwrite the code, so LastErrorText has to be called before another failure
 * is recorded.
 */
#include "platform/win32/last_error.h"

#include <windows.h>

#include <string>

#include "platform/platform.h"
#include "platform/utf.h"

namespace platform {
namespace {
DWORD lastError = ERROR_SUCCESS;
}  // namespace

bool Fail() { return FailWith(GetLastError()); }

bool FailWith(uint32_t error) {
  lastError = error;
  return false;
}

std::string LastErrorText() {
  if (lastError == ERROR_SUCCESS) return "no error";
  wchar_t* text = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, lastError, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::u16string message(reinterpret_cast<const char16_t*>(text), length);
  LocalFree(text);
  // System texts end in ".\r\n" and a few span lines: keep it to one line.
  for (char16_t& c : message) {
    if (c == u'\r' || c == u'\n') c = u' ';
  }
  while (!message.empty() && message.back() == u' ') message.pop_back();
  // A code without a system text gives length 0 and so an empty message; its number is shown
  // instead.
  if (message.empty()) return "error " + std::to_string(lastError);
  return Utf8FromUtf16(message);
}

}  // namespace platform
