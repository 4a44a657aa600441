// Faults injected into the writes of both programs: a file size limit that
// stops a write midway, a folder standing where a file must be written, and
// read-only folders. Every run must answer as usual and leave its folder in
// the old state: no partial file, no temporary file.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/dropshelf_fixtures.h"

namespace ranvik_test {
namespace {

constexpr uint64_t kNoLimit = ~0ull;  // RLIM_INFINITY
const char kPatchName[] = "20240101-20240201.dif";

ProgramOutcome RunLimited(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& folder, uint64_t fileSizeLimit) {
  return RunProgramWithFileSizeLimit(program, arguments, folder, MessagesOnOutput(), fileSizeLimit);
}

// ---- Difforge -------------------------------------------------------------

// Two releases far enough apart that their patch takes several blocks.
class DifforgeFaultTest : public ::testing::Test {
 protected:
  DifforgeFaultTest() {
    std::vector<BuildRecord> newer = SampleRelease(20000, 2024, 2, 1);
    for (size_t k = 0; k + 1 < newer.size(); k += 3) newer[k].area = "area " + std::to_string(k);
    arguments_ = {WriteDatabase(databases_.Child("old.dat"), SampleRelease(20000, 2024, 1, 1)),
                  WriteDatabase(databases_.Child("new.dat"), newer)};
  }

  // Runs Difforge in `folder`; it answers with status 0 and prints nothing.
  void RunDifforge(const TempFolder& folder, uint64_t fileSizeLimit) const {
    const ProgramOutcome outcome = RunLimited(Difforge_PATH, arguments_, folder.path(), fileSizeLimit);
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(outcome.standardOutput, "");
    EXPECT_EQ(outcome.standardError, "");
  }

  TempFolder databases_;
  std::vector<std::string> arguments_;
};

TEST_F(DifforgeFaultTest, FailedPatchWriteLeavesTheFolderAsItWas) {
  TempFolder unhindered;
  RunDifforge(unhindered, kNoLimit);
  const uint64_t patchSize = ReadFile(unhindered.Child(kPatchName)).size();
  ASSERT_GT(patchSize, 4096u);

  const struct {
    const char* name;
    std::function<void(const TempFolder&)> setUp;
    uint64_t fileSizeLimit;
  } cases[] = {
      {"the write cut off halfway by the file size limit", [](const TempFolder&) {}, patchSize / 2},
      {"the same over an earlier patch of that name",
       [](const TempFolder& f) { WriteFile(f.Child(kPatchName), "an earlier patch"); }, patchSize / 2},
      {"a folder in the patch's place", [](const TempFolder& f) { mkdir(f.Child(kPatchName).c_str(), 0777); },
       kNoLimit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    c.setUp(folder);
    const FolderSnapshot before = Snapshot(folder.path());
    RunDifforge(folder, c.fileSizeLimit);
    EXPECT_EQ(Snapshot(folder.path()), before);
  }
}

// ---- Dropshelf ------------------------------------------------------------

// The state after the release of `version`, its list published as well.
void Published(const ProgramFolder& programs, const std::string& version, const std::vector<BuildRecord>& records) {
  programs.Released(version, records);
  mkdir(programs.Child("web").c_str(), 0777);
  WriteFile(programs.Child("web/versions.txt"), ListText(version + "\r\n"));
}

ProgramOutcome DropLimited(const ProgramFolder& programs, const std::string& file, uint64_t fileSizeLimit) {
  return RunLimited(programs.Program("Dropshelf"), {file}, "", fileSizeLimit);
}

// February, large, is dropped onto the published release of January.
class DropshelfFaultTest : public ::testing::Test {
 protected:
  DropshelfFaultTest()
      : february_(WriteDatabase(drops_.Child("february.dat"), SampleRelease(20000, 2026, 2, 2))),
        februarySize_(ReadFile(february_).size()) {}

  static void January(const ProgramFolder& programs) {
    Published(programs, "20260101", SampleRelease(100, 2026, 1, 1));
  }

  TempFolder drops_;
  const std::string february_;
  const uint64_t februarySize_;
};

// Dropshelf answers any failed archive copy with the duplicate notice.
TEST_F(DropshelfFaultTest, FailedArchiveCopyChangesNothing) {
  ASSERT_GT(februarySize_, 4 * 65536u);  // the copy takes several blocks
  const struct {
    const char* name;
    std::function<void(const ProgramFolder&)> setUp;
    uint64_t fileSizeLimit;
  } cases[] = {
      {"the copy cut off halfway by the file size limit", [](const ProgramFolder&) {}, februarySize_ / 2},
      {"a folder in the archive's place",
       [](const ProgramFolder& f) { mkdir(f.Child("dat/20260202.dat").c_str(), 0777); }, kNoLimit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFolder programs;
    January(programs);
    c.setUp(programs);
    const FolderSnapshot before = Snapshot(programs.path());
    ExpectShown(DropLimited(programs, february_, c.fileSizeLimit), kDuplicateNotice);
    EXPECT_EQ(Snapshot(programs.path()), before);
  }
}

// The generator inherits Dropshelf's file size limit, but not its ignored
// SIGXFSZ. An older release, small, is dropped onto a newer one whose texts
// do not compress, so that the limit lets the archive through but not the patch.
TEST_F(DropshelfFaultTest, GeneratorStoppedByTheFileSizeLimitLeavesNoPatch) {
  std::vector<BuildRecord> newer = SampleRelease(1000, 2026, 3, 3);
  std::mt19937 random(1);
  for (size_t k = 0; k + 1 < newer.size(); ++k) {
    for (std::string* text : {&newer[k].country, &newer[k].area}) {
      text->clear();
      for (int i = 0; i < 50; ++i) text->push_back(static_cast<char>(0x20 + random() % 0xE0));
    }
  }
  ProgramFolder programs;
  Published(programs, "20260303", newer);
  const std::string older = WriteDatabase(drops_.Child("older.dat"), SampleRelease(1000, 2026, 1, 1));
  TempFolder unhindered;
  const ProgramOutcome direct =
      RunLimited(Difforge_PATH, {older, programs.Child("dat/20260303.dat")}, unhindered.path(), kNoLimit);
  ASSERT_EQ(direct.exitStatus, 0);
  const uint64_t limit = ReadFile(unhindered.Child("20260101-20260303.dif")).size() / 2;
  ASSERT_GT(limit, ReadFile(older).size());

  // Dropshelf does not wait for its generators, so it reports success.
  ExpectShown(DropLimited(programs, older, limit), kSuccessNotice);
  ASSERT_TRUE(WaitUntilNoProcessWorksIn(programs.Child("web/20260303"), kGeneratorPatience));
  EXPECT_EQ(ListFolder(programs.Child("web/20260303")), std::vector<std::string>{});
  EXPECT_EQ(ReadFile(programs.Child("versions.ini")), ListText("20260101\r\n"));
  EXPECT_EQ(ReadFile(programs.Child("dat/20260101.dat")), ReadFile(older));
}

// ---- Read-only folders ----------------------------------------------------

// Permissions stop no write of the superuser, so these run unprivileged only.
TEST_F(DropshelfFaultTest, ReadOnlyFoldersLeaveTheOldState) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop the superuser's writes";
  const struct {
    const char* name;
    const char* readOnly;  // relative to the program folder
    const char* message;
  } cases[] = {
      {"no archive can be made", "dat", kDuplicateNotice},
      {"the list cannot be replaced", "", kFailureNotice},
      {"the list cannot be published", "web", kFailureNotice},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFolder programs;
    January(programs);
    const std::string folder = programs.Child(c.readOnly);
    chmod(folder.c_str(), 0555);
    const FolderSnapshot before = Snapshot(programs.path());
    const ProgramOutcome outcome = DropLimited(programs, february_, kNoLimit);
    chmod(folder.c_str(), 0755);
    ExpectShown(outcome, c.message);
    EXPECT_EQ(Snapshot(programs.path()), before);
  }
}

TEST_F(DifforgeFaultTest, ReadOnlyWorkingFolderGetsNoFile) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop the superuser's writes";
  TempFolder folder;
  chmod(folder.path().c_str(), 0555);
  RunDifforge(folder, kNoLimit);
  chmod(folder.path().c_str(), 0755);
  EXPECT_EQ(ListFolder(folder.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace ranvik_test
