// The JSON writer behind every --json: RFC 8259 texts whatever the strings hold.
#include <gtest/gtest.h>

#ifdef ranvik_PATH

#include <string>

#include "tools/ranvik/json.h"

namespace ranvik_cli {
namespace {

std::string Quoted(const std::string& text) { return JsonWriter().String(text).text(); }

TEST(JsonTest, StringsEscapeQuotesBackslashesAndEveryControlCharacter) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"", "\"\""},
      {"plain / text", "\"plain / text\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
      {std::string("\0\x01\x0B\x1F", 4), "\"\\u0000\\u0001\\u000B\\u001F\""},
      {"\x7F", "\"\x7F\""},  // DEL is no control character in JSON
      {"中国 \xF0\x9F\x98\x80", "\"中国 \xF0\x9F\x98\x80\""},
  };
  for (const auto& c : cases) EXPECT_EQ(Quoted(c.in), c.out) << c.in;
}

// JSON is UTF-8, so each byte that is no part of valid UTF-8 becomes U+FFFD.
TEST(JsonTest, BytesThatAreNoUtf8BecomeTheReplacementCharacter) {
  const std::string kReplacement = "\xEF\xBF\xBD";
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"a\xFF!", "a" + kReplacement + "!"},
      {"\xC0\xAF", kReplacement + kReplacement},                                        // an overlong '/'
      {"\xED\xA0\x80", kReplacement + kReplacement + kReplacement},                     // a surrogate
      {"\xF4\x90\x80\x80", kReplacement + kReplacement + kReplacement + kReplacement},  // beyond U+10FFFF
      {"\xE4\xB8", kReplacement + kReplacement},                                        // cut short at the end
      {"\xE4\xB8"
       "a",
       kReplacement + kReplacement + "a"},  // cut short by another character
  };
  for (const auto& c : cases) EXPECT_EQ(Quoted(c.in), "\"" + c.out + "\"") << c.in;
}

TEST(JsonTest, ContainersSeparateTheirItemsWithCommas) {
  JsonWriter json;
  json.BeginObject()
      .Key("n")
      .Number(18446744073709551615u)
      .Key("list")
      .BeginArray()
      .Number(0)
      .Bool(true)
      .Null()
      .BeginObject()
      .EndObject()
      .BeginArray()
      .EndArray()
      .EndArray()
      .Key("s")
      .String("x")
      .Key("b")
      .Bool(false)
      .EndObject();
  EXPECT_EQ(json.text(), "{\"n\":18446744073709551615,\"list\":[0,true,null,{},[]],\"s\":\"x\",\"b\":false}");
}

}  // namespace
}  // namespace ranvik_cli

#endif  // ranvik_PATH
