#include "publisher/profile_section.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ranvik {
namespace {

struct ReadCase {
  const char* name;
  std::string file;
  std::u16string block;  // the lines, each followed by its NUL, without the final NUL
};

TEST(ProfileSectionTest, ReadsTheLinesAsWritten) {
  const ReadCase cases[] = {
      {"empty file", "", u""},
      {"no such section", "[other]\r\n20260101\r\n", u""},
      {"section without lines", "[versions]\r\n[other]\r\nx\r\n", u""},
      {"one line", "[versions]\r\n20260101\r\n", std::u16string(u"20260101\0", 9)},
      {"lines with and without =, in file order, other sections left out",
       "a\r\n[first]\r\nx=1\r\n[versions]\r\n2026x\r\nk=v\r\n abc \r\n[last]\r\n30000101\r\n",
       std::u16string(u"2026x\0k=v\0 abc \0", 16)},
      {"LF and CR line ends, no end on the last line", "[versions]\n1\r2\n3",
       std::u16string(u"1\0" u"2\0" u"3\0", 6)},
      {"blank lines are no lines", "[versions]\r\n\r\n  \t\r\n5\r\n\r\n", std::u16string(u"5\0", 2)},
      {"header with another case and blanks", "  [ Versions ]  \r\n7\r\n", std::u16string(u"7\0", 2)},
      {"byte-order mark before the header", "\xEF\xBB\xBF[versions]\r\n8\r\n", std::u16string(u"8\0", 2)},
      {"the first of two sections", "[versions]\r\n1\r\n[versions]\r\n2\r\n", std::u16string(u"1\0", 2)},
      {"UTF-8 text", "[versions]\r\n\xE7\x89\x88\r\n", std::u16string(u"\u7248\0", 2)},
  };
  for (const ReadCase& c : cases) {
    std::u16string block;
    const int32_t count = ReadSection(c.file, u"versions", &block);
    EXPECT_EQ(count, static_cast<int32_t>(c.block.size())) << c.name;
    EXPECT_EQ(block, c.block + u'\0') << c.name;
  }
}

TEST(ProfileSectionTest, CutsABlockThatDoesNotFit) {
  std::string file = "[versions]\r\n";
  for (int i = 0; i < 2000; ++i) file += "20260101\r\n";  // 18000 characters as a block
  std::u16string block;
  EXPECT_EQ(ReadSection(file, u"versions", &block), kSectionRoom - 2);
  ASSERT_EQ(block.size(), static_cast<size_t>(kSectionRoom));
  // 1137 whole lines of nine characters, then the cut line "20260" and two NULs.
  EXPECT_EQ(block.substr(kSectionRoom - 8), std::u16string(u"\0" u"20260\0\0", 8));
}

struct ReplaceCase {
  const char* name;
  std::string file;
  std::string replaced;
};

TEST(ProfileSectionTest, ReplacesTheWholeSectionAndNothingElse) {
  const ReplaceCase cases[] = {
      {"no file yet", "", "[versions]\r\n20260202\r\n"},
      {"appended behind other sections", "[a]\r\nx=1\r\n", "[a]\r\nx=1\r\n[versions]\r\n20260202\r\n"},
      {"appended behind an open last line", "[a]\nx=1", "[a]\nx=1\r\n[versions]\r\n20260202\r\n"},
      {"lines replaced, blank lines behind and other sections kept as they were",
       "; note\n[a]\nk\n[versions]\n1\n\n2\n\n\n[b]\r\ny=2\r\n",
       "; note\n[a]\nk\n[versions]\r\n20260202\r\n\n\n[b]\r\ny=2\r\n"},
      {"section at the end without a line end", "[a]\r\n[Versions]\r\n1", "[a]\r\n[versions]\r\n20260202\r\n"},
      {"only the first of two sections", "[versions]\r\n1\r\n[versions]\r\n2\r\n",
       "[versions]\r\n20260202\r\n[versions]\r\n2\r\n"},
      {"byte-order mark kept", "\xEF\xBB\xBF[versions]\r\n1\r\n", "\xEF\xBB\xBF[versions]\r\n20260202\r\n"},
  };
  for (const ReplaceCase& c : cases) {
    EXPECT_EQ(ReplaceSection(c.file, u"versions", {u"20260202"}), c.replaced) << c.name;
  }
}

TEST(ProfileSectionTest, WritesEveryLineItIsGiven) {
  const std::string file = ReplaceSection("", u"versions", {u"1", u"k=v", u"\u7248"});
  EXPECT_EQ(file, "[versions]\r\n1\r\nk=v\r\n\xE7\x89\x88\r\n");
  std::u16string block;
  EXPECT_EQ(ReadSection(file, u"versions", &block), 8);
  EXPECT_EQ(block, std::u16string(u"1\0k=v\0\u7248\0\0", 9));
}

}  // namespace
}  // namespace ranvik
