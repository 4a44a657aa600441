// Updates of releases that another tool laid out, end to end: four weekly
// releases in each layout of foreign_layouts.h, dropped in turn onto the
// real Dropshelf, their web folder served by a real nginx and checked by
// ranvik web check, and the real `ranvik update` of clients at every
// earlier release, without a database, with a damaged one and with other
// records of the newest version.
//
// A release is its records, not its bytes: a client that holds the records
// of an earlier release reaches the newest by patches alone and lays the
// result out as our builder does; only a client without those records takes
// the full copy, which is the archive byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "database/database_format.h"
#include "tests/support/dropshelf_fixtures.h"
#include "tests/support/foreign_layouts.h"
#include "tests/support/json_value.h"
#include "tests/support/nginx_server.h"
#include "tests/support/ranvik_fixtures.h"

namespace ranvik_test {
namespace {

const std::vector<std::string> kVersions = {"20260105", "20260112", "20260119", "20260126"};
constexpr size_t kNewest = 3;

constexpr uint32_t kRanges = 300;
constexpr uint32_t kVersionRecordStart = 0xFFFFFF00;  // the last /24 holds the version record

// Texts that are tails of others, as real releases have them.
const char* const kCountries[] = {"中国", "福建省福州市", "福州市", "美国", "日本"};
const char* const kAreas[] = {"福建省电信", "电信", "福建省联通", "联通", "", "骨干网"};

// The first week's ranges, adjoining from 0.0.0.0 to the version record.
std::vector<BuildRecord> FirstWeekRanges() {
  std::vector<BuildRecord> records;
  const uint32_t step = kVersionRecordStart / kRanges;
  for (uint32_t i = 0; i < kRanges; ++i) {
    const uint32_t end = i + 1 == kRanges ? kVersionRecordStart - 1 : (i + 1) * step - 1;
    records.push_back({i * step, end, Gbk(kCountries[i % 5]), Gbk(kAreas[(i / 5) % 6])});
  }
  return records;
}

// Positions from `first` on, every `every`, below `size`: the last first, so
// that a change of the list at one leaves the others where they were.
std::vector<size_t> Positions(size_t first, size_t every, size_t size) {
  std::vector<size_t> positions;
  for (size_t i = first; i < size; i += every) positions.insert(positions.begin(), i);
  return positions;
}

// One week's changes to the ranges of the week before: some ranges deleted,
// their neighbour widened over them; some split, the new half with a text of
// its own; some given other texts. The ranges keep adjoining, as a patch needs.
void NextWeek(size_t week, std::vector<BuildRecord>* records) {
  for (const size_t i : Positions(week * 11 + 2, 67, records->size())) {
    (*records)[i - 1].endIP = (*records)[i].endIP;
    records->erase(records->begin() + static_cast<std::ptrdiff_t>(i));
  }
  for (const size_t i : Positions(week * 7, 41, records->size())) {
    BuildRecord& split = (*records)[i];
    const uint32_t middle = split.startIP + (split.endIP - split.startIP) / 2;
    const BuildRecord half{middle + 1, split.endIP, split.country, Gbk("第" + std::to_string(week) + "周新网段")};
    split.endIP = middle;
    records->insert(records->begin() + static_cast<std::ptrdiff_t>(i) + 1, half);
  }
  for (const size_t i : Positions(week * 5 + 3, 53, records->size())) {
    const std::string area = Gbk(kAreas[(i + week) % 6]);
    (*records)[i].area = area == (*records)[i].area ? Gbk(kAreas[(i + week + 1) % 6]) : area;
  }
}

// The records of week `week` (0 to 3), the version record dated that week.
std::vector<BuildRecord> WeeklyRelease(size_t week) {
  std::vector<BuildRecord> records = FirstWeekRanges();
  for (size_t w = 1; w <= week; ++w) NextWeek(w, &records);
  records.push_back({kVersionRecordStart, 0xFFFFFFFF, "IANA",
                     ranvik::DateText(2026, 1, 5 + 7 * static_cast<int>(week), ranvik::DateForm::kWritten) +
                         Gbk("IP数据")});
  return records;
}

std::string LaidOut(ForeignLayout layout, const std::vector<BuildRecord>& records) {
  std::string bytes;
  const ranvik::Status laid = LayOutForeign(layout, records, &bytes);
  EXPECT_TRUE(laid.ok()) << laid.message();
  return bytes;
}

std::string PatchPath(size_t older, size_t newer) {
  return kVersions[newer] + "/" + kVersions[older] + "-" + kVersions[newer] + ".dif";
}

void CopyFolder(const std::string& from, const std::string& to) {
  std::filesystem::copy(std::filesystem::u8path(from), std::filesystem::u8path(to),
                        std::filesystem::copy_options::recursive);
}

// The publisher's program folder after the four weekly releases in one
// layout. Before the last drop the operator listed the first release by hand
// as well, so that a client at the first release has a direct patch besides
// the chain.
class Publication {
 public:
  explicit Publication(ForeignLayout layout) {
    for (size_t k = 0; k < kVersions.size(); ++k) {
      if (k == kNewest) {
        WriteFile(programs_.Child("versions.ini"), ListText(kVersions[2] + "\r\n" + kVersions[0] + "\r\n"));
      }
      const std::string drop = drops_.Child(kVersions[k] + ".dat");
      WriteFile(drop, LaidOut(layout, WeeklyRelease(k)));
      ExpectShown(programs_.Drop({drop}), kSuccessNotice);
      if (k > 0) ExpectPatch(programs_.Child("web/" + PatchPath(k - 1, k)), WeeklyRelease(k - 1), WeeklyRelease(k));
    }
    ExpectPatch(programs_.Child("web/" + PatchPath(0, kNewest)), WeeklyRelease(0), WeeklyRelease(kNewest));
  }

  const ProgramFolder& programs() const { return programs_; }
  std::string Web() const { return programs_.Child("web"); }
  std::string Archive(size_t k) const { return programs_.Child("dat/" + kVersions[k] + ".dat"); }
  std::string WebFile(const std::string& path) const { return ReadFile(Web() + "/" + path); }
  uint64_t ListsSize() const { return WebFile("versions.txt").size() + WebFile("manifest.txt").size(); }

 private:
  TempFolder drops_;
  ProgramFolder programs_;
};

// What `ranvik update --json` did.
struct UpdateOutcome {
  int exitStatus;
  JsonValue report;
  std::string output;  // all of it, for the messages of failed expectations
};

UpdateOutcome RanvikUpdate(const std::string& db, const std::string& baseUrl) {
  const ProgramOutcome outcome = RunProgram(ranvik_PATH, {"update", "--json", db, baseUrl});
  UpdateOutcome update{outcome.exitStatus, {}, outcome.standardOutput + outcome.standardError};
  std::string error;
  EXPECT_TRUE(ParseJson(outcome.standardOutput, &update.report, &error)) << error << ": " << update.output;
  return update;
}

uint64_t Downloaded(const UpdateOutcome& update) {
  return static_cast<uint64_t>(update.report["bytes_downloaded"].number);
}

// The patch files of the route that a client at release `held` took, by the
// route and steps that it reports: the direct patch, or the chain of the
// patches from release to release.
std::vector<std::string> RoutePatches(size_t held, const JsonValue& report) {
  if (report["route"].string == "direct") return {PatchPath(held, kNewest)};
  std::vector<std::string> chain;
  if (report["route"].string != "chain") return chain;
  for (size_t k = held; k < kNewest; ++k) chain.push_back(PatchPath(k, k + 1));
  EXPECT_EQ(report["steps"].number, static_cast<double>(chain.size()));
  return chain;
}

class ForeignLayoutUpdateTest : public ::testing::TestWithParam<ForeignLayout> {
 protected:
  static void TearDownTestSuite() { publications_.clear(); }

  // The publication of this test's layout, made by the first test that needs it.
  static const Publication& ThePublication() {
    std::unique_ptr<Publication>& publication = publications_[GetParam()];
    if (!publication) publication = std::make_unique<Publication>(GetParam());
    return *publication;
  }

  // A client's database, whose folder outlives the test.
  std::string ClientDatabase(const std::string& bytes) {
    const std::string db = client_.Child("client.dat");
    WriteFile(db, bytes);
    return db;
  }

  static std::map<ForeignLayout, std::unique_ptr<Publication>> publications_;
  TempFolder client_;
  TempFolder nginxWork_;
};

std::map<ForeignLayout, std::unique_ptr<Publication>> ForeignLayoutUpdateTest::publications_;

TEST_P(ForeignLayoutUpdateTest, EveryEarlierReleaseReachesTheNewestByPatchesAlone) {
  const Publication& publication = ThePublication();
  NginxServer nginx(publication.Web(), nginxWork_.path());
  const std::string newestDump = RanvikOk({"dump", publication.Archive(kNewest)});
  const std::string clientLayout = BuildBytes(WeeklyRelease(kNewest));
  for (size_t held = 0; held < kNewest; ++held) {
    SCOPED_TRACE("client at " + kVersions[held]);
    const std::string db = ClientDatabase(ReadFile(publication.Archive(held)));
    const UpdateOutcome update = RanvikUpdate(db, nginx.BaseUrl());
    ASSERT_EQ(update.exitStatus, 0) << update.output;
    const JsonValue& report = update.report;
    EXPECT_EQ(report["new_version"].number, std::stod(kVersions[kNewest]));
    EXPECT_TRUE(report["changed"].boolean);
    EXPECT_NE(report["route"].string, "full") << update.output;
    EXPECT_EQ(report["failed_routes"].number, 0.0) << update.output;
    uint64_t patches = 0;
    for (const std::string& patch : RoutePatches(held, report)) patches += publication.WebFile(patch).size();
    EXPECT_LE(Downloaded(update), publication.ListsSize() + patches) << update.output;

    EXPECT_EQ(RanvikOk({"dump", db}), newestDump);
    EXPECT_TRUE(ReadFile(db) == clientLayout) << "the result is not laid out as our builder lays out its records";
    EXPECT_EQ(ListFolder(client_.path()), (std::vector<std::string>{"client.dat", "client.dat.lock"}));

    // Once there, it stays: nothing but the two lists is fetched.
    const UpdateOutcome again = RanvikUpdate(db, nginx.BaseUrl());
    EXPECT_EQ(again.exitStatus, 0) << again.output;
    EXPECT_FALSE(again.report["changed"].boolean) << again.output;
    EXPECT_EQ(Downloaded(again), publication.ListsSize()) << again.output;
  }
}

// A damaged byte in one of the texts of an earlier release's file.
std::string Damaged(const std::string& bytes) {
  std::string damaged = bytes;
  const size_t text = damaged.find(Gbk("美国"));
  EXPECT_NE(text, std::string::npos);
  ++damaged[text + 3];  // 国 becomes another character
  return damaged;
}

TEST_P(ForeignLayoutUpdateTest, AClientWithoutTheRecordsOfItsVersionTakesTheFullCopy) {
  const Publication& publication = ThePublication();
  NginxServer nginx(publication.Web(), nginxWork_.path());
  std::vector<BuildRecord> otherNewest = WeeklyRelease(kNewest);
  otherNewest[7].area = Gbk("其他记录");
  const uint64_t fullCopy = publication.WebFile("full/" + kVersions[kNewest] + ".dat.lzma").size();
  const struct {
    const char* name;
    bool held;  // a database of `bytes`, or none
    std::string bytes;
  } cases[] = {
      {"no database", false, ""},
      {"a damaged earlier release", true, Damaged(ReadFile(publication.Archive(1)))},
      {"the newest version with other records", true, LaidOut(GetParam(), otherNewest)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string db = client_.Child("client.dat");
    if (c.held) {
      ClientDatabase(c.bytes);
    } else if (FileExists(db)) {
      ASSERT_TRUE(platform::RemoveFile(Wide(db)).ok());
    }
    const UpdateOutcome update = RanvikUpdate(db, nginx.BaseUrl());
    ASSERT_EQ(update.exitStatus, 0) << update.output;
    EXPECT_EQ(update.report["route"].string, "full") << update.output;
    EXPECT_EQ(update.report["failed_routes"].number, 0.0) << update.output;
    // No patch was downloaded on the way.
    EXPECT_LE(Downloaded(update), publication.ListsSize() + fullCopy) << update.output;
    EXPECT_TRUE(ReadFile(db) == ReadFile(publication.Archive(kNewest)));
    EXPECT_EQ(ListFolder(client_.path()), (std::vector<std::string>{"client.dat", "client.dat.lock"}));
  }
}

// The check runs on a copy of the program folder, which it may change.
class CheckedCopy {
 public:
  explicit CheckedCopy(const Publication& publication) {
    CopyFolder(publication.programs().path(), programs_);
  }
  std::string Child(const std::string& name) const { return folder_.Child("programs/" + name); }
  ProgramOutcome Check() const { return Ranvik({"web", "check", programs_}); }

 private:
  TempFolder folder_;
  const std::string programs_ = folder_.Child("programs");
};

TEST_P(ForeignLayoutUpdateTest, WebCheckHoldsTheFolderAndTellsAPatchOfOtherRecords) {
  const CheckedCopy copy(ThePublication());
  const ProgramOutcome holds = copy.Check();
  EXPECT_EQ(holds.exitStatus, 0) << holds.standardOutput;
  EXPECT_EQ(holds.standardOutput, "ok: the web folder holds\n");

  // A patch between two other databases of the same versions and record
  // counts, each with a text of its own, published in place of the real one.
  TempFolder others;
  std::vector<std::string> databases;
  for (const size_t k : {size_t{1}, size_t{2}}) {
    std::vector<BuildRecord> records = WeeklyRelease(k);
    records[20].area = Gbk("其他记录" + std::to_string(k));
    databases.push_back(others.Child(kVersions[k] + ".dat"));
    WriteFile(databases.back(), LaidOut(GetParam(), records));
  }
  ASSERT_EQ(RunProgram(Difforge_PATH, databases, others.path()).exitStatus, 0);
  const std::string published = copy.Child("web/" + PatchPath(1, 2));
  WriteFile(published, ReadFile(others.Child(kVersions[1] + "-" + kVersions[2] + ".dif")));

  const ProgramOutcome refused = copy.Check();
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_EQ(refused.standardOutput.find(published + ": "), 0u) << refused.standardOutput;
  EXPECT_NE(refused.standardOutput.find("other records"), std::string::npos) << refused.standardOutput;
  EXPECT_EQ(refused.standardOutput.substr(refused.standardOutput.find('\n') + 1), "1 problem\n")
      << refused.standardOutput;
}

INSTANTIATE_TEST_SUITE_P(Layouts, ForeignLayoutUpdateTest, ::testing::ValuesIn(kForeignLayouts),
                         [](const ::testing::TestParamInfo<ForeignLayout>& info) { return NameOf(info.param); });

}  // namespace
}  // namespace ranvik_test
