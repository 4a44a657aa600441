/*
 * Checks how the publisher's version list is read, searched and rewritten. Lines of the [versions]
 * section are taken as numbers in a lenient way, and a version is found by comparing those
 * numbers, not the text. Rewriting replaces that section in the list file, and publishing then
 * copies the result over the public file, so the two calls belong in this order.
 */
#include "format/version_list.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "tests/support/database_files.h"
#include "tests/support/temp_folder.h"

namespace ranvik {
namespace {

using ranvik_test::ListFolder;
using ranvik_test::ReadFile;
using ranvik_test::TempFolder;
using ranvik_test::Wide;
using ranvik_test::WriteFile;

// Leading ASCII white space and one sign are accepted, and reading stops at the first other
// character. Values out of range stick at the nearest limit, and the ideographic space U+3000 is
// not skipped.
TEST(VersionListTest, ReadsLineValuesLikeWtoi) {
  const struct {
    const char16_t* line;
    int32_t value;
  } cases[] = {
      {u"20260101", 20260101}, {u"2026x", 2026},      {u"abc", 0},          {u"", 0},
      {u" \t\r\n\v\f+12", 12}, {u"-5", -5},           {u"+-1", 0},          {u"1 2", 1},
      {u"2147483647", INT32_MAX}, {u"99999999999", INT32_MAX}, {u"-2147483648", INT32_MIN},
      {u"-99999999999", INT32_MIN}, {u"\u3000" u"1", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(LineValue(c.line), c.value) << static_cast<int>(c.line[0]);
}

TEST(VersionListTest, FindsAVersionByTheValueOfAnyLine) {
  const SplitList listed = ParseVersionList("[versions]\r\n20260101x\r\nabc\r\n-1\r\n");
  // The section header is not counted as a line.
  ASSERT_EQ(listed.GetCount(), 3);
  EXPECT_TRUE(ListsVersion(listed, 20260101));
  EXPECT_TRUE(ListsVersion(listed, 0));            // "abc"
  EXPECT_TRUE(ListsVersion(listed, 0xFFFFFFFFu));  // "-1", compared as a 32-bit pattern
  EXPECT_FALSE(ListsVersion(listed, 20260102));
  EXPECT_EQ(ParseVersionList("").GetCount(), 0);
}

TEST(VersionListTest, ReplacesAndPublishesWholeFiles) {
  TempFolder folder;
  const std::string listFile = folder.Child("versions.ini");
  const std::string published = folder.Child("versions.txt");
  const std::string earlier = "[other]\r\nkeep=1\r\n[versions]\r\n20260101\r\nabc\r\n";
  WriteFile(listFile, earlier);
  WriteFile(published, "old copy");

  ASSERT_TRUE(ReplaceVersionList(Wide(listFile), earlier, u"20260202").ok());
  ASSERT_TRUE(PublishVersionList(Wide(listFile), Wide(folder.path()), Wide(published)).ok());
  EXPECT_EQ(ReadFile(listFile), "[other]\r\nkeep=1\r\n[versions]\r\n20260202\r\n");
  EXPECT_EQ(ReadFile(published), ReadFile(listFile));
  // The folder holds just the two files, so neither call leaves a temporary file behind.
  EXPECT_EQ(ListFolder(folder.path()), (std::vector<std::string>{"versions.ini", "versions.txt"}));
}

}  // namespace
}  // namespace ranvik
