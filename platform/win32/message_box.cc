// The message box: the ANSI one, so that the GBK texts show as Chinese under
// code page 936.
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/last_error.h"

namespace platform {

int ShowMessage(const std::string& gbkText, const std::string& gbkCaption) {
  const int result = MessageBoxA(nullptr, gbkText.c_str(), gbkCaption.c_str(), MB_OK);
  if (result == 0) Fail();
  return result;
}

}  // namespace platform
