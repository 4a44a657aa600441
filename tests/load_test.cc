// Load: one release that starts twenty generators at once, and two generators
// with the same arguments at the same time. Every patch must appear whole and
// verified, and no temporary file may stay behind.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/patch_fixtures.h"
#include "tests/support/database_files.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"
#include "tools/patch_reader.h"

namespace {

using ranvik::BuildRecord;
using ranvik_test::ListFolder;
using ranvik_test::ReadFile;
using ranvik_test::TempFolder;
using ranvik_test::WriteDatabase;
using ranvik_test::WriteFile;

constexpr int kListed = 20;
constexpr double kPatience = 240;  // seconds for all generators of a test together

// Day `day` of January 2025 (or `year`): the same ranges every time, a few
// texts that name the day, so that every pair of releases differs in texts.
std::vector<BuildRecord> Release(int year, int day) {
  std::vector<BuildRecord> records = ranvik_test::SampleRelease(5000, year, 1, day);
  for (size_t k = static_cast<size_t>(day); k + 1 < records.size(); k += 97) {
    records[k].area = "day " + std::to_string(year * 100 + day);
  }
  return records;
}

std::string VersionText(int year, int day) { return std::to_string(year * 10000 + 100 + day); }

// Reads the patch at `path` and checks that it leads from `older` to `newer`.
void ExpectWholePatch(const std::string& path, const std::vector<BuildRecord>& older,
                      const std::vector<BuildRecord>& newer) {
  ranvik::Patch patch;
  std::vector<BuildRecord> applied;
  std::string error;
  ASSERT_TRUE(ranvik::ReadPatch(ReadFile(path), &patch, &error)) << path << ": " << error;
  ASSERT_TRUE(ranvik::ApplyPatch(patch, older, &applied, &error)) << path << ": " << error;
  EXPECT_EQ(applied, newer) << path;
}

void CopyProgram(const std::string& from, const std::string& to) {
  WriteFile(to, ReadFile(from));
  chmod(to.c_str(), 0755);
}

TEST(LoadTest, TwentyGeneratorsAtOnceEachWriteAWholePatch) {
  TempFolder programs;
  CopyProgram(Dropshelf_PATH, programs.Child("Dropshelf"));
  CopyProgram(Difforge_PATH, programs.Child("Difforge"));
  mkdir(programs.Child("dat").c_str(), 0777);
  std::vector<std::vector<BuildRecord>> listed;
  std::string list = "[versions]\r\n";
  for (int day = 1; day <= kListed; ++day) {
    listed.push_back(Release(2025, day));
    WriteDatabase(programs.Child("dat/" + VersionText(2025, day) + ".dat"), listed.back());
    list += VersionText(2025, day) + "\r\n";
  }
  WriteFile(programs.Child("versions.ini"), list);
  TempFolder drops;
  const std::vector<BuildRecord> release = Release(2026, 1);
  const ranvik_test::ProgramOutcome outcome =
      ranvik_test::RunProgram(programs.Child("Dropshelf"), {WriteDatabase(drops.Child("new.dat"), release)}, "",
                              {"DISPLAY=", "WAYLAND_DISPLAY=", "LC_ALL=C.UTF-8"});
  EXPECT_EQ(outcome.standardOutput, "提示：恭喜你，补丁已经生成。\n");
  EXPECT_EQ(outcome.standardError, "");

  const std::string patchFolder = programs.Child("web/20260101");
  std::vector<std::string> expectedNames;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kPatience);
  for (int day = 1; day <= kListed; ++day) {
    const std::string name = VersionText(2025, day) + "-20260101.dif";
    const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
    ASSERT_TRUE(ranvik_test::WaitForFile(patchFolder + "/" + name, left)) << name;
    ExpectWholePatch(patchFolder + "/" + name, listed[day - 1], release);
    expectedNames.push_back(name);
  }
  // Each generator renames its one temporary file into place, so none is left.
  EXPECT_EQ(ListFolder(patchFolder), expectedNames);
}

TEST(LoadTest, TwoGeneratorsWithTheSameArgumentsLeaveOneWholePatch) {
  TempFolder folder;
  const std::vector<BuildRecord> older = Release(2025, 1);
  const std::vector<BuildRecord> newer = Release(2025, 2);
  const std::vector<std::string> arguments = {WriteDatabase(folder.Child("old.dat"), older),
                                              WriteDatabase(folder.Child("new.dat"), newer)};
  ranvik_test::ProgramOutcome outcomes[2];
  std::thread runs[2];
  for (int k = 0; k < 2; ++k) {
    runs[k] = std::thread([&, k] { outcomes[k] = ranvik_test::RunProgram(Difforge_PATH, arguments, folder.path()); });
  }
  for (std::thread& run : runs) run.join();
  for (const ranvik_test::ProgramOutcome& outcome : outcomes) EXPECT_EQ(outcome.exitStatus, 0);
  EXPECT_EQ(ListFolder(folder.path()), (std::vector<std::string>{"20250101-20250102.dif", "new.dat", "old.dat"}));
  ExpectWholePatch(folder.Child("20250101-20250102.dif"), older, newer);
}

}  // namespace
