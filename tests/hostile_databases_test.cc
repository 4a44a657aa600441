// End to end: databases that pass the validity rules while their index or
// their texts are out of all proportion to the file. Difforge makes no patch
// of them (and ends with status 0 as always), Dropshelf asks for a database,
// and the ranvik tool says what is wrong; none of them runs for long or holds
// more than a small multiple of the files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/dropshelf_fixtures.h"
#include "tests/support/hostile_shapes.h"
#include "tests/support/ranvik_fixtures.h"

namespace ranvik_test {
namespace {

constexpr uint32_t kOlder = 20260101;
constexpr uint32_t kNewer = 20260202;
const char kWrappedIndex[] =
    "not a database: its index does not lie inside the file: the first index offset (27) lies above the last (23)";

// Runs Difforge on the two files in a folder of their own; it must end with
// status 0, print nothing and leave nothing but the two files.
void ExpectNoPatch(const std::string& older, const std::string& newer) {
  TempFolder folder;
  WriteFile(folder.Child("older.dat"), older);
  WriteFile(folder.Child("newer.dat"), newer);
  const ProgramOutcome outcome =
      RunProgram(Difforge_PATH, {folder.Child("older.dat"), folder.Child("newer.dat")}, folder.path());
  EXPECT_EQ(outcome.exitStatus, 0);
  EXPECT_EQ(outcome.standardOutput + outcome.standardError, "");
  EXPECT_EQ(ListFolder(folder.path()), (std::vector<std::string>{"newer.dat", "older.dat"}));
}

// By the rules the file holds 613,566,757 records; only the last index entry
// lies inside it. Difforge walked them all, six minutes and 8 GB.
TEST(HostileDatabasesTest, DifforgeMakesNoPatchOfAWrappedIndex) {
  ExpectNoPatch(PlainTextsRelease(2, kOlder), WrappedIndexRelease(kNewer));
  ExpectNoPatch(WrappedIndexRelease(kOlder), PlainTextsRelease(2, kNewer));
}

TEST_F(DropshelfTest, RefusesAWrappedIndexAsItRefusesANonDatabase) {
  ProgramFolder programs;
  programs.Released("20260101", january_);
  const FolderSnapshot before = programs.Contents();
  const std::string wrapped = drops_.Child("wrapped.dat");
  WriteFile(wrapped, WrappedIndexRelease(kNewer));
  ExpectShown(programs.Drop({wrapped}), kDropPrompt);
  EXPECT_EQ(programs.Contents(), before);
}

TEST(HostileDatabasesTest, RanvikSaysWhyAWrappedIndexIsRefused) {
  TempFolder folder;
  const std::string wrapped = folder.Child("wrapped.dat");
  WriteFile(wrapped, WrappedIndexRelease(kNewer));
  // Every command that works on the records refuses the file before it looks at one.
  WriteFile(folder.Child("some.dif"), "not read");
  const std::string refusal = wrapped + ": " + kWrappedIndex;
  for (const std::vector<std::string>& call : std::vector<std::vector<std::string>>{
           {"info", wrapped},
           {"dump", wrapped},
           {"lookup", wrapped, "1.2.3.4"},
           {"patch", "apply", wrapped, folder.Child("some.dif"), folder.Child("out.dat")},
           {"patch", "verify", wrapped, wrapped, folder.Child("some.dif")}}) {
    SCOPED_TRACE(call[0]);
    ExpectRanvikFails(call, refusal);
  }
  EXPECT_FALSE(FileExists(folder.Child("out.dat")));
}

// The pools would hold every distinct text: 64 suffixes of a run of 64 KiB
// take 4 MiB in each pool, sixty times the newer file. (2,000 suffixes of a
// run of 15 MB would have taken 60 GB.)
TEST(HostileDatabasesTest, DifforgeMakesNoPatchOfTextsThatOverlapInTheFile) {
  ExpectNoPatch(PlainTextsRelease(64, kOlder), SuffixTextsRelease(64, 1 << 16, kNewer));
}

// Every matching pair brings one text of 1 MiB to compare and to pool, 200
// times over, from files of 1 MiB each. (20,000 entries behind a text of
// 15 MB took 39 s.)
TEST(HostileDatabasesTest, DifforgeMakesNoPatchOfOneLongTextBehindEveryEntry) {
  ExpectNoPatch(OneRecordBehindEveryEntry(200, 1 << 20, kOlder), OneRecordBehindEveryEntry(200, 1 << 20, kNewer));
}

}  // namespace
}  // namespace ranvik_test
