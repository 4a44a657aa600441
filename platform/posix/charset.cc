// GBK texts through iconv, which calls code page 936 "CP936".
#include "platform/charset.h"

#include "platform/posix/charset_converter.h"

namespace platform {
namespace {

constexpr const char* kGbk = "CP936";

}  // namespace

// The static converter is opened on the first call and kept, so a failed open is reported again by
// each later call. It serves one thread at a time, so calls here must not overlap.
ranvik::Status GbkFromUtf8(const std::string& utf8, std::string* gbk) {
  static CharsetConverter converter(kGbk, "UTF-8", false);
  return converter.Convert(utf8, gbk);
}

ranvik::Status Utf8FromGbk(const std::string& gbk, std::string* utf8) {
  static CharsetConverter converter("UTF-8", kGbk, false);
  return converter.Convert(gbk, utf8);
}

ranvik::Status TerminalTextFromGbk(const std::string& gbk, std::string* shown) {
  // Lossy, so that unreadable bytes show as '?' instead of failing the whole text.
  static CharsetConverter converter(LocaleCharset(), kGbk, true);
  return converter.Convert(gbk, shown);
}

bool TerminalIsUtf8() {
  static const bool utf8 = LocaleCharset() == "UTF-8";
  return utf8;
}

}  // namespace platform
