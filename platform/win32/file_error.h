// A failed call on a file as a Status: kNotFound for a missing file or
// folder, else kIoError, with the path and the system's reason.
#ifndef RANVIK_PLATFORM_WIN32_FILE_ERROR_H_
#define RANVIK_PLATFORM_WIN32_FILE_ERROR_H_

#include <cstdint>
#include <string>

#include "platform/status.h"

namespace platform {

// `error` a Win32 error code.
ranvik::Status FileError(const std::u16string& path, uint32_t error);

}  // namespace platform

#endif  // RANVIK_PLATFORM_WIN32_FILE_ERROR_H_
