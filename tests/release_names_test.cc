#include "database/release_names.h"

#include <gtest/gtest.h>

namespace ranvik {
namespace {

TEST(ReleaseNamesTest, VersionsPrintAsSignedNumbers) {
  const struct {
    uint32_t version;
    const char16_t* name;
  } cases[] = {{20261220, u"20261220"}, {0, u"0"}, {0x7FFFFFFF, u"2147483647"}, {0xFFFFFFFF, u"-1"},
               {0x80000000, u"-2147483648"}};
  for (const auto& c : cases) {
    EXPECT_EQ(VersionName(c.version), c.name) << c.version;
    EXPECT_EQ(ArchiveName(c.version), std::u16string(c.name) + u".dat") << c.version;
  }
}

// The folder is the newer version's, compared as unsigned numbers, so that a
// patch between a listed "-1" (0xFFFFFFFF) and a later drop lies under "-1".
TEST(ReleaseNamesTest, PatchLiesInTheNewerVersionsFolderWhicheverComesFirst) {
  const struct {
    uint32_t one;
    uint32_t other;
    const char16_t* folder;
    const char16_t* file;
  } cases[] = {
      {20261120, 20261220, u"20261220", u"20261120-20261220.dif"},
      {20261220, 20261120, u"20261220", u"20261120-20261220.dif"},
      {0, 20261220, u"20261220", u"0-20261220.dif"},
      {0xFFFFFFFF, 20261220, u"-1", u"20261220--1.dif"},
      {0x80000000, 0x7FFFFFFF, u"-2147483648", u"2147483647--2147483648.dif"},
  };
  for (const auto& c : cases) {
    const PatchNames names = NamesOfPatch(c.one, c.other);
    EXPECT_EQ(names.folder, c.folder) << c.one << " " << c.other;
    EXPECT_EQ(names.file, c.file) << c.one << " " << c.other;
  }
}

}  // namespace
}  // namespace ranvik
