#include "platform/utf.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(UtfTest, ConvertsAndKeepsInvalidBytes) {
  const struct {
    std::string utf8;
    std::u16string utf16;
  } kCases[] = {
      {"", u""},
      {"plain/path.dat", u"plain/path.dat"},
      {"\xE6\x8F\x90\xE7\xA4\xBA", u"\u63D0\u793A"},  // 提示
      {"\xF0\x9F\x98\x80", u"\U0001F600"},            // a pair of surrogates
      {"a\xFF" "b", u"a\xDCFF" "b"},                  // an invalid byte is escaped
      {"\xC0\xAF", u"\xDCC0\xDCAF"},                  // an overlong form is no character
      {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},        // nor is an encoded surrogate
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Utf16FromUtf8(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(Utf8FromUtf16(c.utf16), c.utf8) << c.utf8;
  }
}

}  // namespace
}  // namespace platform
