/*
 * Records the Win32 code first, since LastErrorText reads the recorded code and takes no argument,
 * then builds a Status from the path in UTF-8 and that text.
 */
#include "platform/win32/file_error.h"

#include <windows.h>

#include "platform/platform.h"
#include "platform/utf.h"
#include "platform/win32/last_error.h"

namespace platform {

ranvik::Status FileError(const std::u16string& path, uint32_t error) {
  FailWith(error);  // LastErrorText gives the system's text for it
  const std::string what = Utf8FromUtf16(path);
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
    return ranvik::Status::NotFound(what, LastErrorText());
  }
  return ranvik::Status::IOError(what, LastErrorText());
}

}  // namespace platform
