/*
 * Turns a Windows error code into a Status whose reason is the system's text for it; the codes for
 * a missing file or path become NotFound, others IOError.
 */
#include "platform/system_error.h"

#include <windows.h>

namespace platform {
namespace {

std::string ErrorText(DWORD error) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the call stores the address of its own buffer in `text`, hence the cast
  // and the LocalFree.
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::u16string message(reinterpret_cast<const char16_t*>(text), length);
  LocalFree(text);
  // System texts end in ".\r\n" and a few span lines: keep it to one line.
  for (char16_t& c : message) {
    if (c == u'\r' || c == u'\n') c = u' ';
  }
  while (!message.empty() && message.back() == u' ') message.pop_back();
  // A code without a system text gives length 0, so its number is reported instead.
  if (message.empty()) return "error " + std::to_string(error);
  return Utf8FromUtf16(message);
}

}  // namespace

ranvik::Status SystemError(const std::string& what, int error) {
  const DWORD code = static_cast<DWORD>(error);
  const std::string reason = ErrorText(code);
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return ranvik::Status::NotFound(what, reason);
  return ranvik::Status::IOError(what, reason);
}

}  // namespace platform
