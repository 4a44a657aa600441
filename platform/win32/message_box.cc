// The message box: the wide one, with the GBK texts converted to UTF-16, so
// that they read right under every ANSI code page, not under 936 alone.
#include <windows.h>

#include <string>

#include "platform/charset.h"
#include "platform/platform.h"
#include "platform/system_error.h"
#include "platform/utf.h"

namespace platform {
namespace {

ranvik::Status WideFromGbk(const std::string& gbk, std::u16string* wide) {
  std::string utf8;
  RANVIK_RETURN_IF_ERROR(Utf8FromGbk(gbk, &utf8));
  *wide = Utf16FromUtf8(utf8);
  return ranvik::Status::OK();
}

const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

}  // namespace

ranvik::Status ShowMessage(const std::string& gbkText, const std::string& gbkCaption) {
  std::u16string text;
  std::u16string caption;
  RANVIK_RETURN_IF_ERROR(WideFromGbk(gbkText, &text));
  RANVIK_RETURN_IF_ERROR(WideFromGbk(gbkCaption, &caption));
  // With its one OK button the box gives IDOK once closed, and 0 when it cannot be shown.
  if (MessageBoxW(nullptr, Wide(text), Wide(caption), MB_OK) != 0) return ranvik::Status::OK();
  return SystemError("the message box", GetLastError());
}

}  // namespace platform
