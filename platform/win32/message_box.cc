// The message box: the ANSI one, so that the GBK texts show as Chinese under
// code page 936.
#include <windows.h>

#include "platform/platform.h"
#include "platform/system_error.h"

namespace platform {

ranvik::Status ShowMessage(const std::string& gbkText, const std::string& gbkCaption) {
  // With its one OK button the box gives IDOK once closed, and 0 when it cannot be shown.
  if (MessageBoxA(nullptr, gbkText.c_str(), gbkCaption.c_str(), MB_OK) != 0) return ranvik::Status::OK();
  return SystemError("the message box", GetLastError());
}

}  // namespace platform
