// The reason of the last failed platform call, kept apart from errno so that
// cleanup after a failure (closing, removing a temporary) cannot overwrite it.
#ifndef RANVIK_PLATFORM_POSIX_LAST_ERROR_H_
#define RANVIK_PLATFORM_POSIX_LAST_ERROR_H_

namespace platform {

// Records errno as the reason of the current failure; returns false so that
// failing calls can end with `return Fail();`.
bool Fail();
// Records a given error number.
bool FailWith(int error);

}  // namespace platform

#endif  // RANVIK_PLATFORM_POSIX_LAST_ERROR_H_
