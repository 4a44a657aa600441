// A failed call on a file as a Status: kNotFound for a missing file, else
// kIoError, with the path and the system's reason.
#ifndef RANVIK_PLATFORM_POSIX_FILE_ERROR_H_
#define RANVIK_PLATFORM_POSIX_FILE_ERROR_H_

#include <string>

#include "platform/status.h"

namespace platform {

// `path` in its native (UTF-8) form; `error` an errno value.
ranvik::Status FileError(const std::string& path, int error);

}  // namespace platform

#endif  // RANVIK_PLATFORM_POSIX_FILE_ERROR_H_
