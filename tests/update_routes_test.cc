// How a client plans its update: the target version read from versions.txt,
// the names it fetches, and the routes it tries in order of their size.
#include "client/update_routes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "format/published_names.h"
#include "client/route_probe.h"
#include "format/target_version.h"
#include "platform/http.h"
#include "platform/platform.h"
#include "platform/utf.h"
#include "tests/support/fault_server.h"
#include "tests/support/temp_folder.h"

namespace ranvik_test {
namespace {

using ranvik::LocalDatabase;
using ranvik::PatchSize;
using ranvik::Release;
using ranvik::Route;

// The largest version of the section wins, wherever it stands: 20261220 is chosen although
// 20261201 follows it, and a repeated [versions] section adds its lines to the first. The
// comparison is unsigned, so -1 counts as 4294967295 and beats 20261220. Likewise -1294967195 +
// 2^32 gives 3000000101.
TEST(TargetVersionTest, ReadsTheVersionsSectionAsAnIniFile) {
  const std::vector<std::pair<std::string, uint32_t>> cases = {
      {"[versions]\r\n20261220\r\n", 20261220},
      {"\xEF\xBB\xBF[ Versions ]\n  20261220 \t\n", 20261220},
      {"[versions]\r20261220\r", 20261220},
      {"[other]\r\n20990101\r\n[versions]\r\n\r\n20261220\r\n", 20261220},
      {"[versions]\r\n20261220\r\n[versions]\r\n20270120\r\n", 20270120},
      {"[versions]\r\n20261120\r\nnext\r\n20261220\r\n20261201\r\n", 20261220},
      // Above 2^31 a version's name carries a sign, as its archive's does.
      {"[versions]\r\n-1294967195\r\n", 3000000101u},
      {"[versions]\r\n20261220\r\n-1\r\n", 4294967295u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    uint32_t target = 0;
    const ranvik::Status status = ranvik::ReadTargetVersion(c.first, "http://x/versions.txt", &target);
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_EQ(target, c.second);
  }
}

// A line counts only in the one spelling that a signed 32-bit number prints as. A plus sign, a
// leading zero, -0 or an inner space rules it out, and so does 3000000101, which has to be written
// as a negative number. Zero is no release, and a number under another section is not looked at.
TEST(TargetVersionTest, AFileWithoutADecimalLineNamesNoRelease) {
  for (const char* file : {"", "[versions]\r\n", "[versions]\r\nnext\r\n", "[versions]\r\nversion=20261220\r\n",
                           "[versions]\r\n+20261220\r\n", "[versions]\r\n020261220\r\n", "[versions]\r\n-0\r\n",
                           "[versions]\r\n2026 1220\r\n", "[versions]\r\n4294967296\r\n", "[versions]\r\n3000000101\r\n",
                           "[versions]\r\n0\r\n",
                           "[other]\r\n20261220\r\n"}) {
    SCOPED_TRACE(file);
    uint32_t target = 0;
    const ranvik::Status status = ranvik::ReadTargetVersion(file, "http://x/versions.txt", &target);
    EXPECT_TRUE(status.IsCorruption());
    EXPECT_EQ(status.message(), "http://x/versions.txt: section [versions] names no release");
  }
}

// A patch lies in the folder of the version it leads to, not of the one it starts from. The base
// address may end in no slash, one or several; the joined one has exactly one.
TEST(PublishedNamesTest, PatchPathsAndUrls) {
  EXPECT_EQ(ranvik::PatchPath(20261120, 20261220), "20261220/20261120-20261220.dif");
  for (const char* base : {"http://x/web", "http://x/web/", "http://x/web//"}) {
    EXPECT_EQ(ranvik::JoinUrl(base, "versions.txt"), "http://x/web/versions.txt");
  }
}

// Four releases; full copies of 500 bytes.
std::vector<Release> FourReleases() {
  // The versions ascend, and the tests name a release by its index here: the target 3 is 20270220,
  // and the `to` of a route step counts the same way.
  std::vector<Release> manifest;
  for (uint32_t version : {20261120u, 20261220u, 20270120u, 20270220u}) {
    Release release;
    release.version = version;
    release.recordCount = 30;
    release.size = 700;
    // Padded to 64 characters, the length of a SHA-256 digest in hexadecimal. The records digest
    // uses another filler, so the two kinds cannot match each other.
    release.sha256 = std::string(63, '0') + std::to_string(version % 10);
    release.recordsSha256 = std::string(63, 'r') + std::to_string(version % 10);
    release.fullPath = "full/" + std::to_string(version) + ".dat.lzma";
    release.fullSize = 500;
    manifest.push_back(release);
  }
  return manifest;
}

// A database of `version` with the records of that release, laid out otherwise.
LocalDatabase At(uint32_t version) {
  LocalDatabase local;
  local.valid = true;
  local.version = version;
  // No release has this digest, so only the records digest can tie the database to its release.
  local.sha256 = "other";
  local.recordsSha256 = std::string(63, 'r') + std::to_string(version % 10);
  return local;
}

// Takes its argument by value, so the caller's database stays as it was.
LocalDatabase WithOtherRecords(LocalDatabase local) {
  local.recordsSha256 = "other";
  return local;
}

// The patches that the server has and their sizes; every other path is missing.
using PatchSizes = std::map<std::string, PatchSize>;

PatchSize Known(uint64_t bytes) { return PatchSize{PatchSize::Kind::kKnown, bytes}; }

// From 20261120 the direct patch costs 300 bytes and the chain 50 + 50 + 50 = 150. The last entry
// would allow a shorter way of 50 + 90 = 140, yet the tests expect the chain of three: a chain
// goes through each release in turn and skips none.
const PatchSizes kAllPatches = {
    {"20270220/20261120-20270220.dif", Known(300)}, {"20261220/20261120-20261220.dif", Known(50)},
    {"20270120/20261220-20270120.dif", Known(50)},  {"20270220/20270120-20270220.dif", Known(50)},
    {"20270220/20261220-20270220.dif", Known(90)},
};

// Works on a copy, so kAllPatches stays unchanged for the other cases and calls can be nested to
// alter several sizes.
PatchSizes With(PatchSizes sizes, const std::string& path, PatchSize size) {
  sizes[path] = size;
  return sizes;
}

// A path taken out is answered as missing by the probes below, which is not the same as a size
// that is unknown.
PatchSizes Without(PatchSizes sizes, const std::string& path) {
  sizes.erase(path);
  return sizes;
}

// Routes are compared as text, which makes a failed case readable and checks kind, path and order
// at once.
std::vector<std::string> Described(const std::vector<Route>& routes) {
  std::vector<std::string> described;
  for (const Route& route : routes) described.push_back(ranvik::DescribeRoute(route));
  return described;
}

// Each case changes one thing about the database or the patch sizes and gives the whole expected
// list, so a route too many fails as surely as a wrong order.
TEST(UpdateRoutesTest, RoutesComeInOrderOfSizeThenPreference) {
  const std::string direct = "direct patch 20270220/20261120-20270220.dif";
  const std::string chain = "chain of 3 patches from 20261120";
  const std::string full = "full copy full/20270220.dat.lzma";
  struct Case {
    std::string name;
    LocalDatabase local;
    PatchSizes sizes;
    std::vector<std::string> routes;
  };
  // The full copy costs 500 bytes throughout. A direct patch of 150 ties with the chain and goes
  // first; one of 600 falls behind the full copy. A patch of unknown size is placed just before
  // the full copy: after a chain of 150, but ahead of one of 50 + 900 + 50 = 1000, which comes
  // last. A missing patch drops its route. Patches need the release's own records and a version
  // below the target; one release behind, the chain would be the direct patch again and is not
  // listed.
  const std::vector<Case> cases = {
      {"no database", LocalDatabase(), kAllPatches, {full}},
      {"chain smallest", At(20261120), kAllPatches, {chain, direct, full}},
      {"direct smallest", At(20261120), With(kAllPatches, "20270220/20261120-20270220.dif", Known(100)),
       {direct, chain, full}},
      {"equal sizes prefer direct", At(20261120), With(kAllPatches, "20270220/20261120-20270220.dif", Known(150)),
       {direct, chain, full}},
      {"full copy smallest", At(20261120), With(kAllPatches, "20270220/20261120-20270220.dif", Known(600)),
       {chain, full, direct}},
      {"a link missing", At(20261120), Without(kAllPatches, "20270120/20261220-20270120.dif"), {direct, full}},
      {"direct missing", At(20261120), Without(kAllPatches, "20270220/20261120-20270220.dif"), {chain, full}},
      {"size untold", At(20261120),
       With(kAllPatches, "20270220/20261120-20270220.dif", PatchSize{PatchSize::Kind::kUnknown, 0}),
       {chain, direct, full}},
      {"a size untold beyond the full copy's", At(20261120),
       With(With(kAllPatches, "20270220/20261120-20270220.dif", PatchSize{PatchSize::Kind::kUnknown, 0}),
            "20270120/20261220-20270120.dif", Known(900)),
       {direct, full, chain}},
      {"records that are not the release's", WithOtherRecords(At(20261120)), kAllPatches, {full}},
      {"one release behind", At(20270120), kAllPatches, {"direct patch 20270220/20270120-20270220.dif", full}},
      {"not a release of the manifest", At(20261201),
       With(kAllPatches, "20270220/20261201-20270220.dif", Known(120)),
       {"direct patch 20270220/20261201-20270220.dif", full}},
      {"above the target", At(20270301), kAllPatches, {full}},
      {"the target but other records", WithOtherRecords(At(20270220)), kAllPatches, {full}},
  };
  const std::vector<Release> manifest = FourReleases();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> asked;
    // Notes each path asked for, so that the test can also check which requests were not made.
    const ranvik::PatchSizeProbe probe = [&](const std::string& path) {
      asked.push_back(path);
      const auto found = c.sizes.find(path);
      return found == c.sizes.end() ? PatchSize{PatchSize::Kind::kMissing, 0} : found->second;
    };
    const std::vector<Route> routes = ranvik::PlanRoutes(manifest, 3, c.local, probe);
    EXPECT_EQ(Described(routes), c.routes);
    // Whatever the kind of route, the full copy included, its last step has to arrive at the
    // target.
    for (const Route& route : routes) {
      EXPECT_EQ(route.steps.back().to, 3u);
    }
    if (c.name == "a link missing") {
      // The chain is given up at its missing link; the link after it is not asked for.
      EXPECT_EQ(std::count(asked.begin(), asked.end(), "20270220/20270120-20270220.dif"), 0);
    }
  }
}

TEST(UpdateRoutesTest, AChainLeadsFromReleaseToRelease) {
  const std::vector<Release> manifest = FourReleases();
  const std::vector<Route> routes = ranvik::PlanRoutes(manifest, 3, At(20261120), [](const std::string& path) {
    return kAllPatches.count(path) != 0 ? kAllPatches.at(path) : PatchSize{PatchSize::Kind::kMissing, 0};
  });
  // Stops the test here if another route comes first, since the checks below read the steps of a
  // chain.
  ASSERT_EQ(routes.front().kind, ranvik::RouteKind::kChain);
  std::vector<std::string> paths;
  for (const ranvik::RouteStep& step : routes.front().steps) {
    // Each step starts at the release just before the one it reaches: the first has `to` 1 and
    // starts from manifest[0], 20261120.
    EXPECT_EQ(step.fromVersion, manifest[step.to - 1].version);
    paths.push_back(step.path);
  }
  EXPECT_EQ(paths, (std::vector<std::string>{"20261220/20261120-20261220.dif", "20270120/20261220-20270120.dif",
                                             "20270220/20270120-20270220.dif"}));
  EXPECT_TRUE(routes.front().SizeKnown());
  EXPECT_EQ(routes.front().Size(), 150u);
}

TEST(UpdateRoutesTest, UpToDateNeedsTheVersionAndTheBytesOrTheRecords) {
  const Release target = FourReleases()[3];
  LocalDatabase local = WithOtherRecords(At(target.version));
  EXPECT_FALSE(ranvik::IsUpToDate(local, target));
  // The records still differ, so the file's own digest is enough by itself.
  local.sha256 = target.sha256;
  EXPECT_TRUE(ranvik::IsUpToDate(local, target));
  // The reverse: the file's digest differs, as after another layout, and the records digest
  // suffices.
  EXPECT_TRUE(ranvik::IsUpToDate(At(target.version), target));
  // Version and file digest still match here, but a database that is not valid is not up to date.
  local.valid = false;
  EXPECT_FALSE(ranvik::IsUpToDate(local, target));
  // This release's records digest equals the target's, as both versions end in 0, so the version
  // alone decides.
  EXPECT_FALSE(ranvik::IsUpToDate(At(FourReleases()[2].version), target));
}

TEST(UpdateRoutesTest, ATargetWithoutAFullCopyHasPatchesOnly) {
  std::vector<Release> manifest = FourReleases();
  // An empty path marks a release without a full copy. Its route must be left out, not listed with
  // a size of 0, which would put it first.
  manifest[3].fullPath.clear();
  manifest[3].fullSize = 0;
  const std::vector<Route> routes = ranvik::PlanRoutes(manifest, 3, At(20270120), [](const std::string& path) {
    return kAllPatches.count(path) != 0 ? kAllPatches.at(path) : PatchSize{PatchSize::Kind::kMissing, 0};
  });
  EXPECT_EQ(Described(routes), std::vector<std::string>{"direct patch 20270220/20270120-20270220.dif"});
}

// The sizes come from the server's HEAD answers: a length, a 404, or none.
TEST(UpdateRoutesTest, HeadProbeAsksTheServer) {
  TempFolder folder;
  const std::string root = folder.Child("web");
  ASSERT_TRUE(platform::CreateFolder(platform::Utf16FromUtf8(root)).ok());
  ASSERT_TRUE(platform::CreateFolder(platform::Utf16FromUtf8(root + "/20261220")).ok());
  WriteFile(root + "/20261220/20261120-20261220.dif", std::string(196, 'p'));
  // This file exists, but the fault set below withholds its length, so the probe must tell an
  // unknown size from a missing patch.
  WriteFile(root + "/20261220/20261119-20261220.dif", std::string(10, 'p'));
  FaultServer server(root);
  server.SetFault("/20261220/20261119-20261220.dif", Fault::kNoLength);
  platform::HttpSettings settings;
  // Without retries the server error at the end is answered after a single request.
  settings.retries = 0;
  platform::HttpClient client(settings);
  const ranvik::PatchSizeProbe probe = ranvik::HeadProbe(&client, server.BaseUrl() + "/");

  const PatchSize known = probe("20261220/20261120-20261220.dif");
  EXPECT_EQ(known.kind, PatchSize::Kind::kKnown);
  EXPECT_EQ(known.bytes, 196u);
  EXPECT_EQ(probe("20261220/20261119-20261220.dif").kind, PatchSize::Kind::kUnknown);
  EXPECT_EQ(probe("20261220/20261101-20261220.dif").kind, PatchSize::Kind::kMissing);
  // The same path gave a known size above. A server error does not prove that the patch is gone,
  // so it counts as unknown and its route stays in the plan.
  server.SetFault("/20261220/20261120-20261220.dif", Fault::kServerError);
  EXPECT_EQ(probe("20261220/20261120-20261220.dif").kind, PatchSize::Kind::kUnknown);
}

}  // namespace
}  // namespace ranvik_test
