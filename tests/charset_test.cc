// GBK texts to and from UTF-8: the same results from iconv and from the
// Windows code-page calls.
#include "platform/charset.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(CharsetTest, GbkAndUtf8ConvertBothWays) {
  const struct {
    std::string utf8;
    std::string gbk;
  } kCases[] = {
      {"", ""},
      {"Level 3, Inc.", "Level 3, Inc."},
      {"\xE4\xB8\xAD\xE5\x9B\xBD", "\xD6\xD0\xB9\xFA"},                              // 中国
      {"\xE7\xA6\x8F\xE5\xBB\xBA\xE7\x9C\x81", "\xB8\xA3\xBD\xA8\xCA\xA1"},          // 福建省
      {"\xEF\xBC\x9A" "a", "\xA3\xBA" "a"},                                         // a full-width colon
      {"\xE2\x82\xAC", "\x80"},                                                     // the euro sign: one byte
  };
  for (const auto& c : kCases) {
    std::string gbk;
    std::string utf8;
    EXPECT_TRUE(GbkFromUtf8(c.utf8, &gbk).ok()) << c.utf8;
    EXPECT_EQ(gbk, c.gbk);
    EXPECT_TRUE(Utf8FromGbk(c.gbk, &utf8).ok()) << c.utf8;
    EXPECT_EQ(utf8, c.utf8);
  }
}

TEST(CharsetTest, RefusesWhatIsNoTextOfItsCharacterSet) {
  const struct {
    const char* name;
    std::string text;
  } kNoGbkFromUtf8[] = {
      {"a character that GBK lacks", "a\xF0\x9F\x98\x80"},  // 😀
      {"Hangul, which GBK lacks", "\xED\x95\x9C"},          // 한
      {"an invalid byte", "a\xFF"},
      {"a cut character", "\xE4\xB8"},
      {"an encoded surrogate", "\xED\xA0\x80"},
  }, kNoUtf8FromGbk[] = {
      {"a lead byte at the end", "a\x81"},
      {"a lead byte before a blank", "\x81 b"},
  };
  for (const auto& c : kNoGbkFromUtf8) {
    std::string gbk;
    const ranvik::Status status = GbkFromUtf8(c.text, &gbk);
    EXPECT_TRUE(status.IsInvalidArgument()) << c.name << ": " << status.message();
  }
  for (const auto& c : kNoUtf8FromGbk) {
    std::string utf8;
    const ranvik::Status status = Utf8FromGbk(c.text, &utf8);
    EXPECT_TRUE(status.IsInvalidArgument()) << c.name << ": " << status.message();
  }
}

}  // namespace
}  // namespace platform
