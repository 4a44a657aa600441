// GBK texts to and from UTF-8: the same results from iconv and from the
// Windows code-page calls.
#include "platform/charset.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(CharsetTest, GbkAndUtf8ConvertBothWays) {
  // Each pair is run in both directions, so the two columns must match byte for byte: the two
  // characters of the third pair take 6 bytes in UTF-8 and 4 in GBK. The literals before "a" are
  // split because a is a hex digit and would be read as part of the escape.
  const struct {
    std::string utf8;
    std::string gbk;
  } kCases[] = {
      {"", ""},
      {"Backbone, North", "Backbone, North"},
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

TEST(CharsetTest, RefusesWhatIsNoTextOfItsCharacterSetAndGivesNothing) {
  using Conversion = ranvik::Status (*)(const std::string&, std::string*);
  // One function type for both directions lets a single table hold them.
  const struct {
    const char* name;
    Conversion convert;
    std::string text;
  } kCases[] = {
      {"a character that GBK lacks", GbkFromUtf8, "a\xF0\x9F\x98\x80"},  // 😀
      {"Hangul, which GBK lacks", GbkFromUtf8, "\xED\x95\x9C"},          // 한
      {"a byte that is no UTF-8", GbkFromUtf8, "a\xFF"},
      {"a cut UTF-8 character", GbkFromUtf8, "\xE4\xB8"},
      {"an encoded surrogate", GbkFromUtf8, "\xED\xA0\x80"},
      {"a GBK lead byte at the end", Utf8FromGbk, "a\x81"},
      {"a GBK lead byte before a blank", Utf8FromGbk, "\x81 b"},
  };
  for (const auto& c : kCases) {
    // The old content shows whether a failure clears the output. Some texts begin with a good "a",
    // which must not be left behind either.
    std::string converted = "from before";
    const ranvik::Status status = c.convert(c.text, &converted);
    EXPECT_TRUE(status.IsInvalidArgument()) << c.name << ": " << status.message();
    EXPECT_EQ(converted, "") << c.name;
  }
}

}  // namespace
}  // namespace platform
