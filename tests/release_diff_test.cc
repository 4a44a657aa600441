// The difference of two releases in address terms, as `ranvik diff` shows it.
#include <gtest/gtest.h>

#ifdef ranvik_PATH

#include <string>
#include <vector>

#include "database/database_builder.h"
#include "tools/ranvik/ipv4_text.h"
#include "tools/ranvik/release_diff.h"

namespace ranvik_cli {
namespace {

using ranvik::BuildRecord;

// Each difference as "kind start-end old|new", a location as "country/area"
// and "-" for none.
std::vector<std::string> Shown(const std::vector<BuildRecord>& older, const std::vector<BuildRecord>& newer) {
  const char* const kinds[] = {"inserted", "deleted", "changed"};
  const auto location = [](const ranvik::LocateResult* record) {
    return record == nullptr ? std::string("-") : std::string(record->country) + "/" + record->area;
  };
  // As a reader gives them: texts that point into the records' own.
  const auto views = [](const std::vector<BuildRecord>& records) {
    std::vector<ranvik::LocateResult> listed;
    for (const BuildRecord& r : records) listed.push_back({r.startIP, r.endIP, r.country.c_str(), r.area.c_str()});
    return listed;
  };
  std::vector<std::string> shown;
  const std::vector<ranvik::LocateResult> olderViews = views(older);
  const std::vector<ranvik::LocateResult> newerViews = views(newer);
  for (const RangeDifference& d : DiffReleases(olderViews, newerViews)) {
    shown.push_back(std::string(kinds[d.kind]) + " " + DottedIPv4(d.start) + "-" + DottedIPv4(d.end) + " " +
                    location(d.older) + "|" + location(d.newer));
  }
  return shown;
}

using Lines = std::vector<std::string>;

TEST(ReleaseDiffTest, NeighboursThatDifferTheSameWayMakeOneRange) {
  // OLD cuts 0.0.0.0-0.0.2.255 into three records of one location, NEW into two of another.
  const std::vector<BuildRecord> older = {
      {0x000, 0x0FF, "a", "x"}, {0x100, 0x1FF, "a", "x"}, {0x200, 0x2FF, "a", "x"}, {0x300, 0x3FF, "b", ""}};
  const std::vector<BuildRecord> newer = {{0x000, 0x17F, "c", "y"}, {0x180, 0x2FF, "c", "y"}, {0x300, 0x3FF, "b", ""}};
  EXPECT_EQ(Shown(older, newer), (Lines{"changed 0.0.0.0-0.0.2.255 a/x|c/y"}));
  // Records cut otherwise but with the same locations are no difference.
  EXPECT_EQ(Shown(older, {{0x000, 0x2FF, "a", "x"}, {0x300, 0x3FF, "b", ""}}), Lines{});
}

TEST(ReleaseDiffTest, KindsFollowEachOtherAsTheAddressesDo) {
  const std::vector<BuildRecord> older = {{0x100, 0x1FF, "a", ""}, {0x200, 0x2FF, "b", ""}};
  const std::vector<BuildRecord> newer = {{0x000, 0x17F, "a", ""}, {0x180, 0x1FF, "c", ""}, {0x300, 0x3FF, "c", ""}};
  EXPECT_EQ(Shown(older, newer), (Lines{"inserted 0.0.0.0-0.0.0.255 -|a/", "changed 0.0.1.128-0.0.1.255 a/|c/",
                                        "deleted 0.0.2.0-0.0.2.255 b/|-", "inserted 0.0.3.0-0.0.3.255 -|c/"}));
  EXPECT_EQ(Shown({}, {}), Lines{});
}

TEST(ReleaseDiffTest, TheWholeAddressSpaceEndsAtItsLastAddress) {
  EXPECT_EQ(Shown({{0, 0xFFFFFFFF, "a", ""}}, {{0, 0xFFFFFFFE, "a", ""}, {0xFFFFFFFF, 0xFFFFFFFF, "b", ""}}),
            Lines{"changed 255.255.255.255-255.255.255.255 a/|b/"});
  EXPECT_EQ(Shown({{0, 0xFFFFFFFF, "a", ""}}, {}), Lines{"deleted 0.0.0.0-255.255.255.255 a/|-"});
}

// As the format's lookup has it: a range that runs into the next record ends
// where that record starts, and a record that starts no higher than the one
// before is never given.
TEST(ReleaseDiffTest, OverlapsAndDisorderCountAsTheLookupGivesThem) {
  const std::vector<BuildRecord> older = {{0x000, 0x2FF, "a", ""},  // cut at 0x100
                                          {0x100, 0x0FF, "e", ""},  // empty, but still cuts
                                          {0x080, 0x3FF, "z", ""},  // never given
                                          {0x200, 0x2FF, "b", ""}};
  const std::vector<BuildRecord> newer = {{0x000, 0x0FF, "a", ""}, {0x200, 0x2FF, "b", ""}};
  EXPECT_EQ(Shown(older, newer), Lines{});
  EXPECT_EQ(Shown(older, {{0x000, 0x2FF, "a", ""}}),
            (Lines{"inserted 0.0.1.0-0.0.1.255 -|a/", "changed 0.0.2.0-0.0.2.255 b/|a/"}));
}

}  // namespace
}  // namespace ranvik_cli

#endif  // ranvik_PATH
