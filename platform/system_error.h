// Failures of system calls as Status values: "WHAT: reason", the reason being
// the system's own one-line text for the error. One implementation per
// platform; internal to the platform layer.
#ifndef RANVIK_PLATFORM_SYSTEM_ERROR_H_
#define RANVIK_PLATFORM_SYSTEM_ERROR_H_

#include <string>

#include "platform/status.h"
#include "platform/utf.h"

namespace platform {

// `error` is an errno value on POSIX systems and a GetLastError() code on
// Windows. NotFound when nothing has the name, IOError for every other error.
// `what` is mostly a path.
ranvik::Status SystemError(const std::string& what, int error);

inline ranvik::Status SystemError(const std::u16string& path, int error) {
  return SystemError(Utf8FromUtf16(path), error);
}

}  // namespace platform

#endif  // RANVIK_PLATFORM_SYSTEM_ERROR_H_
