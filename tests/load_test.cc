// Load: one release that starts twenty generators at once, and two generators
// with the same arguments at the same time. Every patch must appear whole and
// verified, and no temporary file may stay behind.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/support/dropshelf_fixtures.h"

namespace ranvik_test {
namespace {

constexpr int kListed = 20;

// Day `day` of January in `year`: the same ranges every time, a few texts
// that name the day, so that every pair of releases differs in texts.
std::vector<BuildRecord> DayRelease(int year, int day) {
  std::vector<BuildRecord> records = SampleRelease(5000, year, 1, day);
  for (size_t k = static_cast<size_t>(day); k + 1 < records.size(); k += 97) {
    records[k].area = "day " + std::to_string(year * 100 + day);
  }
  return records;
}

std::string VersionText(int year, int day) { return std::to_string(year * 10000 + 100 + day); }

TEST(LoadTest, TwentyGeneratorsAtOnceEachWriteAWholePatch) {
  ProgramFolder programs;
  programs.CreateFolder("dat");
  std::vector<std::vector<BuildRecord>> listed;
  std::string lines;
  for (int day = 1; day <= kListed; ++day) {
    listed.push_back(DayRelease(2025, day));
    WriteDatabase(programs.Child("dat/" + VersionText(2025, day) + ".dat"), listed.back());
    lines += VersionText(2025, day) + "\r\n";
  }
  WriteFile(programs.Child("versions.ini"), ListText(lines));
  TempFolder drops;
  const std::vector<BuildRecord> release = DayRelease(2026, 1);
  const ProgramOutcome outcome = programs.Drop({WriteDatabase(drops.Child("new.dat"), release)});
  ExpectShown(outcome, kSuccessNotice);
  EXPECT_EQ(outcome.standardError, "");

  std::vector<std::string> expectedNames;
  for (int day = 1; day <= kListed; ++day) {
    expectedNames.push_back(VersionText(2025, day) + "-20260101.dif");
    ExpectPatch(programs.Child("web/20260101/" + expectedNames.back()), listed[day - 1], release);
  }
  // Each generator renames its one temporary file into place, so none is left.
  EXPECT_EQ(ListFolder(programs.Child("web/20260101")), expectedNames);
}

TEST(LoadTest, TwoGeneratorsWithTheSameArgumentsLeaveOneWholePatch) {
  TempFolder folder;
  const std::vector<BuildRecord> older = DayRelease(2025, 1);
  const std::vector<BuildRecord> newer = DayRelease(2025, 2);
  const std::vector<std::string> arguments = {WriteDatabase(folder.Child("old.dat"), older),
                                              WriteDatabase(folder.Child("new.dat"), newer)};
  ProgramOutcome outcomes[2];
  std::thread runs[2];
  for (int k = 0; k < 2; ++k) {
    runs[k] = std::thread([&, k] { outcomes[k] = RunProgram(Difforge_PATH, arguments, folder.path()); });
  }
  for (std::thread& run : runs) run.join();
  for (const ProgramOutcome& outcome : outcomes) EXPECT_EQ(outcome.exitStatus, 0);
  EXPECT_EQ(ListFolder(folder.path()), (std::vector<std::string>{"20250101-20250102.dif", "new.dat", "old.dat"}));
  ExpectPatch(folder.Child("20250101-20250102.dif"), older, newer);
}

}  // namespace
}  // namespace ranvik_test
