/*
 * Checks how one section of an INI-like text is read into a block and how its lines are replaced.
 * A block is the section's lines, each ended by a NUL, with one more NUL at the end that the
 * returned count leaves out. Two tables hold the cases; they run first on the plain bytes and then
 * again with the same text saved in each marked form. The other tests cover long sections, a write
 * read back, and UTF-16 files with units or bytes that form no proper text.
 */
#include "format/profile_section.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/text_forms.h"

namespace ranvik {
namespace {

using ranvik_test::kMarkedForms;
using ranvik_test::NameOf;
using ranvik_test::Saved;
using ranvik_test::TextForm;
using ranvik_test::Utf16Bytes;

// Picks out the table rows that already begin with a mark; the test of the marked forms skips
// them, since it saves each row with a mark of its own.
const char kUtf8Mark[] = "\xEF\xBB\xBF";

struct ReadCase {
  const char* name;
  std::string file;
  std::u16string block;  // the lines, each followed by its NUL, without the final NUL
};

// Blocks are built with a length because a NUL would end them early: "20260101" and its NUL make
// 9. Literals such as u"1\0" u"2\0" are split because "\02" in one piece would be read as a single
// octal escape.
const ReadCase kReadCases[] = {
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
      {"every copy of a section, in file order", "[versions]\r\n1\r\n[a]\r\nx\r\n[VERSIONS]\r\n2\r\n[versions]\r\n",
       std::u16string(u"1\0" u"2\0", 4)},
      {"UTF-8 text", "[versions]\r\n\xE7\x89\x88\r\n", std::u16string(u"\u7248\0", 2)},
};

TEST(ProfileSectionTest, ReadsTheLinesAsWritten) {
  for (const ReadCase& c : kReadCases) {
    std::u16string block;
    const int32_t count = ReadSection(c.file, u"versions", &block);
    // An absent section and an empty one look alike: the count is 0 and the block is just the
    // final NUL.
    EXPECT_EQ(count, static_cast<int32_t>(c.block.size())) << c.name;
    EXPECT_EQ(block, c.block + u'\0') << c.name;
  }
}

TEST(ProfileSectionTest, ReadsASectionOfAnyLengthWhole) {
  std::string file = "[versions]\r\n";
  for (int i = 0; i < 5000; ++i) file += "20260101\r\n";  // 45000 characters as a block
  std::u16string block;
  EXPECT_EQ(ReadSection(file, u"versions", &block), 45000);
  ASSERT_EQ(block.size(), 45001u);
  // Starts 18 characters before the count, so the piece holds the last two lines of 9 and the
  // final NUL, 19 in all.
  EXPECT_EQ(block.substr(45000 - 18), std::u16string(u"20260101\0" u"20260101\0\0", 19));
}

struct ReplaceCase {
  const char* name;
  std::string file;
  std::string replaced;
};

// New lines end in CR LF even in a file that uses LF, and the header is written as the caller
// spells it, so [Versions] becomes [versions]. Blank lines between the old lines go with them, but
// those after the last one stay: of "1\n\n2\n\n\n" the two closing line ends are kept.
const ReplaceCase kReplaceCases[] = {
      {"no file yet", "", "[versions]\r\n20260202\r\n"},
      {"appended behind other sections", "[a]\r\nx=1\r\n", "[a]\r\nx=1\r\n[versions]\r\n20260202\r\n"},
      {"appended behind an open last line", "[a]\nx=1", "[a]\nx=1\r\n[versions]\r\n20260202\r\n"},
      {"lines replaced, blank lines behind and other sections kept as they were",
       "; note\n[a]\nk\n[versions]\n1\n\n2\n\n\n[b]\r\ny=2\r\n",
       "; note\n[a]\nk\n[versions]\r\n20260202\r\n\n\n[b]\r\ny=2\r\n"},
      {"section at the end without a line end", "[a]\r\n[Versions]\r\n1", "[a]\r\n[versions]\r\n20260202\r\n"},
      {"the first of three copies replaced, the later ones left out with their lines",
       "[versions]\r\n1\r\n\r\n[a]\r\nx\r\n[Versions]\r\n2\r\n; 3\r\n\r\n[b]\n[versions]\n4",
       "[versions]\r\n20260202\r\n\r\n[a]\r\nx\r\n\r\n[b]\n"},
      {"byte-order mark kept", "\xEF\xBB\xBF[versions]\r\n1\r\n", "\xEF\xBB\xBF[versions]\r\n20260202\r\n"},
};

TEST(ProfileSectionTest, ReplacesTheWholeSectionAndNothingElse) {
  for (const ReplaceCase& c : kReplaceCases) {
    EXPECT_EQ(ReplaceSection(c.file, u"versions", {u"20260202"}), c.replaced) << c.name;
  }
}

TEST(ProfileSectionTest, WritesEveryLineItIsGiven) {
  const std::string file = ReplaceSection("", u"versions", {u"1", u"k=v", u"\u7248"});
  EXPECT_EQ(file, "[versions]\r\n1\r\nk=v\r\n\xE7\x89\x88\r\n");
  std::u16string block;
  // The lines take 2, 4 and 2 characters with their NULs, 8 in all; the final NUL makes the block
  // 9 long.
  EXPECT_EQ(ReadSection(file, u"versions", &block), 8);
  EXPECT_EQ(block, std::u16string(u"1\0k=v\0\u7248\0\0", 9));
}

TEST(ProfileSectionTest, ReadsAndWritesEveryMarkedFormInItsOwnForm) {
  for (const TextForm form : kMarkedForms) {
    SCOPED_TRACE(NameOf(form));
    for (const ReadCase& c : kReadCases) {
      if (c.file.rfind(kUtf8Mark, 0) == 0) continue;  // marked already
      std::u16string block;
      EXPECT_EQ(ReadSection(Saved(c.file, form), u"versions", &block), static_cast<int32_t>(c.block.size())) << c.name;
      EXPECT_EQ(block, c.block + u'\0') << c.name;
    }
    for (const ReplaceCase& c : kReplaceCases) {
      if (c.file.rfind(kUtf8Mark, 0) == 0) continue;
      // The expected text is saved in the same form as the input, so a result that fell back to
      // UTF-8 or lost its mark would not match.
      EXPECT_EQ(ReplaceSection(Saved(c.file, form), u"versions", {u"20260202"}), Saved(c.replaced, form)) << c.name;
    }
  }
}

TEST(ProfileSectionTest, KeepsUnitsAndBytesOutsideTheSectionOfAUtf16FileAsTheyAre) {
  // A lone surrogate in another section, and an odd last byte, which belongs to no line.
  const std::u16string units = u"\uFEFF[a]\r\n\xD800x\r\n[versions]\r\n1\r\n";
  const std::u16string replaced = u"\uFEFF[a]\r\n\xD800x\r\n[versions]\r\n20260202\r\n";
  for (const TextForm form : {TextForm::kUtf16LittleEndian, TextForm::kUtf16BigEndian}) {
    EXPECT_EQ(ReplaceSection(Utf16Bytes(units, form), u"versions", {u"20260202"}), Utf16Bytes(replaced, form));
    // The odd byte is half a unit, so it is set aside and must come back at the very end, behind
    // the new lines.
    EXPECT_EQ(ReplaceSection(Utf16Bytes(units, form) + "z", u"versions", {u"20260202"}),
              Utf16Bytes(replaced, form) + "z");
    // The open line "[a]" first gets a line end, and the new section goes between it and the odd
    // byte.
    EXPECT_EQ(ReplaceSection(Utf16Bytes(u"\uFEFF[a]", form) + "z", u"versions", {u"20260202"}),
              Utf16Bytes(u"\uFEFF[a]\r\n[versions]\r\n20260202\r\n", form) + "z");
    std::u16string block;
    EXPECT_EQ(ReadSection(Utf16Bytes(units, form) + "z", u"versions", &block), 2);
    EXPECT_EQ(block, std::u16string(u"1\0\0", 3));
  }
}

}  // namespace
}  // namespace ranvik
