// End to end: the Difforge program on database files, its patch read back and
// applied to the older record list.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "client/apply_patch.h"
#include "database/database_builder.h"
#include "database/database_format.h"
#include "tests/support/database_files.h"
#include "tests/support/patch_fixtures.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace ranvik {
namespace {

using ranvik_test::ListFolder;
using ranvik_test::ReadFile;
using ranvik_test::SampleRelease;
using ranvik_test::TempFolder;
using ranvik_test::WriteDatabase;
using Records = std::vector<BuildRecord>;

const char kBeijing[] = "\xB1\xB1\xBE\xA9";  // GBK
const char kTelecom[] = "\xB5\xE7\xD0\xC5";
const char kShanghai[] = "\xC9\xCF\xBA\xA3";
const char kLocalNetwork[] = "\xB1\xBE\xB5\xD8\xCD\xF8\xC2\xE7";

// Runs Difforge in `folder`; it must print nothing and end with status 0.
void RunDifforge(const TempFolder& folder, const std::vector<std::string>& arguments) {
  const ranvik_test::ProgramOutcome outcome = ranvik_test::RunProgram(Difforge_PATH, arguments, folder.path());
  EXPECT_EQ(outcome.exitStatus, 0);
  EXPECT_EQ(outcome.standardOutput, "");
  EXPECT_EQ(outcome.standardError, "");
}

// Counts every file that is not a .dat, so a leftover under another name shows up as well. The
// length test must come first: for a shorter name, size() - 4 would wrap and compare would throw.
std::vector<std::string> PatchFilesIn(const TempFolder& folder) {
  std::vector<std::string> patches;
  for (const std::string& name : ListFolder(folder.path())) {
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dat") != 0) patches.push_back(name);
  }
  return patches;
}

// The version is read from the area of the last record; a text without a date reads as version 0.
Records Undated(Records records) {
  records.back().area = "no date here";
  return records;
}

// All cases share one folder, so a file left behind by one case would fail the later ones too. Bad
// input is no error here: RunDifforge still demands silence and status 0.
TEST(DifforgeTest, PairsThatDoNotQualifyGiveNoFile) {
  TempFolder folder;
  const std::string a = WriteDatabase(folder.Child("a.dat"), SampleRelease(20, 2024, 1, 1));
  // Has 30 records against 20 in a.dat, so the contents differ and only the equal version rules
  // the pair out.
  const std::string sameVersion = WriteDatabase(folder.Child("same.dat"), SampleRelease(30, 2024, 1, 1));
  const std::string undated1 = WriteDatabase(folder.Child("u1.dat"), Undated(SampleRelease(20, 2024, 1, 1)));
  const std::string undated2 = WriteDatabase(folder.Child("u2.dat"), Undated(SampleRelease(30, 2024, 1, 1)));
  const std::string junk = folder.Child("junk.dat");
  ranvik_test::WriteFile(junk, "no database at all");
  const struct {
    const char* name;
    std::vector<std::string> arguments;
  } cases[] = {
      {"no path", {}},
      {"one path", {a}},
      {"a missing file", {a, folder.Child("missing.dat")}},
      {"no valid database", {junk, a}},
      {"one path twice", {a, a}},
      {"two files of one version", {a, sameVersion}},
      {"two files without a date", {undated1, undated2}},
  };
  for (const auto& c : cases) {
    RunDifforge(folder, c.arguments);
    EXPECT_TRUE(PatchFilesIn(folder).empty()) << c.name;
  }
}

// The second run swaps the paths and adds a third. It must leave one file of the same name with
// the same bytes, which shows that the versions, not the argument order, decide which database is
// the older.
TEST(DifforgeTest, SamePatchWhateverTheArgumentOrder) {
  TempFolder folder("ranvik difforge test");  // paths with blanks
  const std::string older = WriteDatabase(folder.Child("old one.dat"), SampleRelease(50, 2024, 1, 1));
  Records newerRecords = SampleRelease(50, 2024, 2, 1);
  newerRecords[10].area = kTelecom;
  const std::string newer = WriteDatabase(folder.Child("new one.dat"), newerRecords);
  const std::string name = "20240101-20240201.dif";

  RunDifforge(folder, {older, newer});
  const std::string forward = ReadFile(folder.Child(name));
  RunDifforge(folder, {newer, older, folder.Child("ignored third argument.dat")});
  EXPECT_EQ(PatchFilesIn(folder), std::vector<std::string>{name});
  EXPECT_EQ(ReadFile(folder.Child(name)), forward);
  // The header takes 36 bytes and the five bytes checked in ExpectPatchLeadsFromOlderToNewer
  // follow it, so a longer file has stream data behind them.
  EXPECT_GT(forward.size(), 41u);
}

// The missing date counts as version 0, which sorts below every dated version and appears as the 0
// in the file name, even though the undated path comes second.
TEST(DifforgeTest, UndatedDatabaseIsTheOlder) {
  TempFolder folder;
  const std::string undated = WriteDatabase(folder.Child("u.dat"), Undated(SampleRelease(20, 2024, 1, 1)));
  const std::string dated = WriteDatabase(folder.Child("d.dat"), SampleRelease(20, 2024, 2, 1));
  RunDifforge(folder, {dated, undated});
  EXPECT_EQ(PatchFilesIn(folder), std::vector<std::string>{"0-20240201.dif"});
}

// ---- Changes of every kind; each keeps the ranges adjoining ---------------

void Split(Records* r, size_t i) {
  BuildRecord& record = (*r)[i];
  // For 100..199 the middle is 149, giving 100..149 and 150..199. The range needs at least two
  // addresses, otherwise the tail would start beyond its own end.
  const uint32_t middle = record.startIP + (record.endIP - record.startIP) / 2;
  const BuildRecord tail{middle + 1, record.endIP, kBeijing, kTelecom};
  record.endIP = middle;
  // Comes last because inserting may move the records and leave `record` dangling.
  r->insert(r->begin() + i + 1, tail);
}

// Moves the boundary between record i and record i + 1 down.
void MoveBoundary(Records* r, size_t i) {
  // With 100..199 followed by a record at 200, the shift is 49, giving 100..150 and a next start
  // of 151. A range of fewer than three addresses gives shift 0 and changes nothing.
  const uint32_t shift = ((*r)[i].endIP - (*r)[i].startIP) / 2;
  (*r)[i].endIP -= shift;
  (*r)[i + 1].startIP -= shift;
}

// Record i keeps its start and texts and takes over the end of record i + 1, which must exist.
void Merge(Records* r, size_t i) {
  (*r)[i].endIP = (*r)[i + 1].endIP;
  r->erase(r->begin() + i + 1);
}

// What applying the patch must give: the newer list up to its last range that
// the older list has too, then the older records after that range.
Records Expected(const Records& older, const Records& newer) {
  std::set<std::pair<uint32_t, uint32_t>> olderRanges;
  for (const BuildRecord& r : older) olderRanges.insert({r.startIP, r.endIP});
  // Searches from the back, so the first hit is the last shared range. The inner search for i
  // needs no bound because the set has already shown that the range is in the older list.
  for (size_t j = newer.size(); j-- > 0;) {
    if (olderRanges.count({newer[j].startIP, newer[j].endIP}) == 0) continue;
    size_t i = 0;
    while (older[i].startIP != newer[j].startIP || older[i].endIP != newer[j].endIP) ++i;
    // If only the boundary between records 38 and 39 of 40 moved, the last shared range is index
    // 37: newer records 0..37 are followed by older records 38 and 39.
    Records expected(newer.begin(), newer.begin() + j + 1);
    expected.insert(expected.end(), older.begin() + i + 1, older.end());
    return expected;
  }
  // Without a shared range no run is ever closed, so the patch holds no changes and applying it
  // gives the older list back.
  return older;
}

// Runs Difforge on the pair and checks the patch from header to applied result.
void ExpectPatchLeadsFromOlderToNewer(const std::string& name, const Records& older, const Records& newer,
                                      uint32_t* changeCount) {
  TempFolder folder;
  RunDifforge(folder, {WriteDatabase(folder.Child("new.dat"), newer), WriteDatabase(folder.Child("old.dat"), older)});
  // The name is fixed, so callers must pass an older list dated 2024-01-01 and a newer one dated
  // 2024-02-01.
  const std::string file = ReadFile(folder.Child("20240101-20240201.dif"));
  Patch patch;
  const Status read = ReadPatch(file, &patch);
  ASSERT_TRUE(read.ok()) << name << ": " << read.message();
  EXPECT_EQ(file.substr(36, 5), std::string("\x62\x00\x00\x00\x08", 5)) << name;
  EXPECT_EQ(patch.header.olderRecordCount, older.size()) << name;
  EXPECT_EQ(patch.header.newerRecordCount, newer.size()) << name;
  EXPECT_EQ(patch.header.olderVersion, 20240101u) << name;
  EXPECT_EQ(patch.header.newerVersion, 20240201u) << name;
  std::vector<LocateResult> applied;
  const Status application = ApplyChanges(patch, ranvik_test::Views(older), &applied);
  ASSERT_TRUE(application.ok()) << name << ": " << application.message();
  EXPECT_EQ(ranvik_test::Owned(applied), Expected(older, newer)) << name;
  *changeCount = (patch.header.countryPoolOffset - 36) / kChangeRecordSize;
}

TEST(DifforgeTest, PatchLeadsFromOlderToNewer) {
  // The counts include the Modify for the version record's new date whenever that record still
  // matches. A split adds one Delete and two Inserts, making 4; a moved end adds two of each,
  // making 5; a merge adds two Deletes and one Insert, making 4.
  const struct {
    const char* name;
    std::function<void(Records* older, Records* newer)> change;
    int changeCount;  // -1: not checked
  } cases[] = {
      {"only the version record", [](Records*, Records*) {}, 1},
      {"a split range", [](Records*, Records* n) { Split(n, 5); }, 4},
      {"a moved end", [](Records*, Records* n) { MoveBoundary(n, 7); }, 5},
      {"merged ranges", [](Records*, Records* n) { Merge(n, 9); }, 4},
      {"changed texts",
       [](Records*, Records* n) {
         (*n)[3].area = kShanghai;
         (*n)[4].country = kBeijing;
       },
       3},
      {"a split first record", [](Records*, Records* n) { Split(n, 0); }, 4},
      {"a record before the first",
       [](Records* o, Records* n) {
         (*o)[0].startIP = 0x1000;
         (*n)[0].startIP = 0x1000;
         // Ends at 0xFFF, right before the start of 0x1000 that both lists were just given, so the
         // ranges still adjoin.
         n->insert(n->begin(), BuildRecord{0, 0xFFF, kBeijing, ""});
       },
       2},
      {"a record after the last",
       [](Records* o, Records* n) {
         // Both ends are lowered alike, so the old last records still match and give the single
         // Modify. The record appended behind them has no later match and is dropped, yet its date
         // is the one that gives the newer version.
         o->back().endIP = 0xEFFFFFFF;
         n->back().endIP = 0xEFFFFFFF;
         n->push_back({0xF0000000, 0xFFFFFFFF, "IANA", DateText(2024, 2, 1, DateForm::kCompact)});
       },
       1},
      {"a moved version record leaves its run pending", [](Records*, Records* n) { MoveBoundary(n, n->size() - 2); },
       0},
      {"no matching pair", [](Records*, Records* n) { *n = SampleRelease(41, 2024, 2, 1); }, 0},
      {"every kind at once",
       [](Records*, Records* n) {
         // Works from high indexes to low, so a split or merge does not shift the records that the
         // later steps address.
         Split(n, 30);
         Merge(n, 20);
         MoveBoundary(n, 11);
         (*n)[2].country = "";
         Split(n, 1);
       },
       -1},
  };
  for (const auto& c : cases) {
    Records older = SampleRelease(40, 2024, 1, 1);
    Records newer = SampleRelease(40, 2024, 2, 1);
    c.change(&older, &newer);
    // Stays 0 if a fatal assertion leaves the helper early, as that ends only the helper and not
    // this loop.
    uint32_t changeCount = 0;
    ExpectPatchLeadsFromOlderToNewer(c.name, older, newer, &changeCount);
    if (c.changeCount >= 0) {
      EXPECT_EQ(changeCount, static_cast<uint32_t>(c.changeCount)) << c.name;
    }
  }
}

TEST(DifforgeTest, PatchLeadsFromOlderToNewerForRandomChanges) {
  const char* const texts[] = {kBeijing, kTelecom, kShanghai, "", kLocalNetwork};
  for (unsigned seed = 1; seed <= 6; ++seed) {
    // A fixed seed yields the same sequence on every platform, so the seed in a failure message is
    // enough to repeat the case.
    std::mt19937 random(seed);
    const Records older = SampleRelease(2000, 2024, 1, 1);
    Records newer = SampleRelease(2000, 2024, 2, 1);
    for (int k = 0; k < 300; ++k) {
      // With 2000 records i is at most 1997, so steps that also touch i + 1 reach 1998 at most and
      // never the version record at 1999. That record therefore always matches and closes the last
      // run.
      const size_t i = random() % (newer.size() - 2);  // the version record stays last
      // Skips ranges of one or two addresses, which Split or MoveBoundary could not divide or
      // shift properly.
      if (newer[i].endIP - newer[i].startIP < 2) continue;
      switch (random() % 5) {
        case 0: Split(&newer, i); break;
        case 1: MoveBoundary(&newer, i); break;
        case 2: Merge(&newer, i); break;
        case 3: newer[i].country = texts[random() % 5]; break;
        default: newer[i].area = texts[random() % 5]; break;
      }
    }
    uint32_t changeCount = 0;
    ExpectPatchLeadsFromOlderToNewer("seed " + std::to_string(seed), older, newer, &changeCount);
  }
}

}  // namespace
}  // namespace ranvik
