/*
 * Checks the way between version numbers and the names of archives and patches, in both
 * directions. Names print a version as a signed 32-bit number while the order of versions is
 * unsigned, so the tables dwell on the values where the two readings part. Accepted patch names
 * are also fed back into NamesOfPatch, which has to give the same text again.
 */
#include "format/release_names.h"

#include <gtest/gtest.h>

namespace ranvik {
namespace {

TEST(ReleaseNamesTest, VersionsPrintAsSignedNumbers) {
  const struct {
    uint32_t version;
    // 0x7FFFFFFF is the last value that both readings print alike; one more, 0x80000000, already
    // prints as -2147483648.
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
  // In the last row 0x80000000 is the newer as an unsigned number though the smallest as a signed
  // one. In its file name the first hyphen parts the versions and the second is a minus sign.
  for (const auto& c : cases) {
    const PatchNames names = NamesOfPatch(c.one, c.other);
    EXPECT_EQ(names.folder, c.folder) << c.one << " " << c.other;
    EXPECT_EQ(names.file, c.file) << c.one << " " << c.other;
  }
}

// A folder listing is read back into versions only where the names are exactly
// those made above, so that no stray file is taken for a release.
TEST(ReleaseNamesTest, ReadsBackOnlyTheNamesItMakes) {
  const struct {
    const char16_t* name;
    bool isVersion;
    uint32_t version;
  } versions[] = {
      {u"20261220", true, 20261220}, {u"0", true, 0},          {u"-1", true, 0xFFFFFFFF},
      {u"-2147483648", true, 0x80000000}, {u"2147483648", false, 0}, {u"020261220", false, 0},
      {u"-0", false, 0},             {u"", false, 0},          {u"-", false, 0},
      {u"+5", false, 0},             {u"2026 1220", false, 0}, {u"99999999999", false, 0},
  };
  for (const auto& c : versions) {
    // No row expects 7, so a call that returns true without setting the version fails even for
    // "0".
    uint32_t version = 7;
    EXPECT_EQ(VersionOfName(c.name, &version), c.isVersion);
    if (c.isVersion) {
      EXPECT_EQ(version, c.version);
    }
    EXPECT_EQ(VersionOfArchiveName(std::u16string(c.name) + u".dat", &version), c.isVersion);
  }
  uint32_t version = 0;
  EXPECT_FALSE(VersionOfArchiveName(u".dat", &version));
  EXPECT_FALSE(VersionOfArchiveName(u"20261220.dat.tmpAb12Cd", &version));

  // The refused rows break one rule each: older before newer, two different versions, nothing
  // after .dif, the right ending, a number on both sides and a hyphen between them.
  const struct {
    const char16_t* name;
    bool isPatch;
    uint32_t older;
    uint32_t newer;
  } patches[] = {
      {u"20261120-20261220.dif", true, 20261120, 20261220},
      {u"20261220--1.dif", true, 20261220, 0xFFFFFFFF},
      {u"2147483647--2147483648.dif", true, 0x7FFFFFFF, 0x80000000},
      {u"0-20261220.dif", true, 0, 20261220},
      {u"20261220-20261120.dif", false, 0, 0},  // the newer first
      {u"20261220-20261220.dif", false, 0, 0},
      {u"20261120-20261220.dif.tmpAb12Cd", false, 0, 0},
      {u"20261120-20261220.dat", false, 0, 0},
      {u"-20261220.dif", false, 0, 0},
      {u"20261120_20261220.dif", false, 0, 0},
  };
  for (const auto& c : patches) {
    uint32_t older = 0;
    uint32_t newer = 0;
    EXPECT_EQ(VersionsOfPatchName(c.name, &older, &newer), c.isPatch);
    if (!c.isPatch) continue;
    EXPECT_EQ(older, c.older);
    EXPECT_EQ(newer, c.newer);
    EXPECT_EQ(NamesOfPatch(older, newer).file, c.name);
  }
}

}  // namespace
}  // namespace ranvik
