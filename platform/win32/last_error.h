// The reason of the last failed platform call, kept apart from GetLastError so
// that cleanup after a failure (closing, removing a temporary) cannot overwrite it.
#ifndef RANVIK_PLATFORM_WIN32_LAST_ERROR_H_
#define RANVIK_PLATFORM_WIN32_LAST_ERROR_H_

#include <cstdint>

namespace platform {

// Records GetLastError() as the reason of the current failure; returns false
// so that failing calls can end with `return Fail();`.
bool Fail();
// Records a given Win32 error code.
bool FailWith(uint32_t error);

}  // namespace platform

#endif  // RANVIK_PLATFORM_WIN32_LAST_ERROR_H_
