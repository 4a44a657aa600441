/*
 * Each conversion keeps its own static converter, made at the first call and reused after it.
 */
#include "tools/ranvik/gbk_text.h"

#include <langinfo.h>

#include <string>

#include "platform/posix/charset_converter.h"

namespace ranvik_cli {
namespace {

constexpr const char* kGbk = "CP936";

}  // namespace

bool GbkFromUtf8(const std::string& utf8, std::string* gbk) {
  static platform::CharsetConverter converter(kGbk, "UTF-8", false);
  return converter.Convert(utf8, gbk);
}

bool Utf8FromGbk(const std::string& gbk, std::string* utf8) {
  static platform::CharsetConverter converter("UTF-8", kGbk, false);
  return converter.Convert(gbk, utf8);
}

std::string ShownFromGbk(const std::string& gbk) {
  // The character set is read only at the first call, so a later setlocale changes nothing.
  static platform::CharsetConverter converter(nl_langinfo(CODESET), kGbk, true);
  std::string shown;
  // The result is not tested: this converter replaces what it cannot show.
  converter.Convert(gbk, &shown);
  return shown;
}

}  // namespace ranvik_cli
