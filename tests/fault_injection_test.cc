// Faults injected into the writes of both programs: a file size limit that
// stops a write midway, a folder standing where a file must be written,
// read-only folders, and the programs killed at each of their steps. Every run
// must answer as usual and leave its folder in the old state: no partial
// file, no temporary file. A run killed halfway leaves it to the next run, or
// to a repair, to bring the folder to the old state or the whole new one.
#include <algorithm>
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

// Only an archive that exists already is a duplicate; any other reason why it
// cannot be made is a failure, told with the system's reason. Either way the
// run changes nothing.
TEST_F(DropshelfFaultTest, ArchiveThatCannotBeMadeIsAFailureUnlessItExists) {
  ASSERT_GT(februarySize_, 4 * 65536u);  // the copy takes several blocks
  const struct {
    const char* name;
    std::function<void(const ProgramFolder&)> setUp;
    uint64_t fileSizeLimit;
    const char* message;
    std::string reported;  // the reason's line, after "Dropshelf: "
  } cases[] = {
      {"the copy cut off halfway by the file size limit", January, februarySize_ / 2, kFailureNotice,
       "cannot archive %s/dat/20260202.dat: File too large"},
      {"a file in the dat folder's place",
       [](const ProgramFolder& f) { WriteFile(f.Child("dat"), "a file where the dat folder belongs"); }, kNoLimit,
       kFailureNotice, "cannot archive %s/dat/20260202.dat: Not a directory"},
      {"a folder in the archive's place",
       [](const ProgramFolder& f) {
         January(f);
         mkdir(f.Child("dat/20260202.dat").c_str(), 0777);
       },
       kNoLimit, kDuplicateNotice, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFolder programs;
    c.setUp(programs);
    const FolderSnapshot before = programs.Contents();
    const ProgramOutcome outcome = DropLimited(programs, february_, c.fileSizeLimit);
    ExpectShown(outcome, c.message);
    std::string reported = c.reported;
    const size_t folder = reported.find("%s");
    if (folder != std::string::npos) reported = "Dropshelf: " + reported.replace(folder, 2, programs.path()) + "\n";
    EXPECT_EQ(outcome.standardError, reported);
    EXPECT_EQ(programs.Contents(), before);
  }
}

// A release that is undone because its list cannot be written leaves the
// full copies and the manifest of the earlier release as they were. The list
// file keeps a large section of its own, so that the file size limit lets the
// archive through but not the list.
TEST_F(DropshelfFaultTest, UndoneReleaseLeavesTheFullReleasesAsTheyWere) {
  ProgramFolder programs;
  WriteFile(programs.Child("versions.ini"), "[other]\r\n" + std::string(32768, 'o') + "\r\n");
  const std::string january = WriteDatabase(drops_.Child("january.dat"), Release(1, 1));
  ExpectShown(DropLimited(programs, january, kNoLimit), kSuccessNotice);
  ASSERT_TRUE(FileExists(programs.Child("web/manifest.txt")));
  ASSERT_TRUE(FileExists(programs.Child("web/full/20260101.dat.lzma")));
  const std::string february = WriteDatabase(drops_.Child("small february.dat"), Release(2, 2));
  ASSERT_LT(ReadFile(february).size(), 16384u);

  const FolderSnapshot before = programs.Contents();
  const ProgramOutcome outcome = DropLimited(programs, february, 16384);
  ExpectShown(outcome, kFailureNotice);
  EXPECT_EQ(outcome.standardError.find("Dropshelf: cannot replace"), 0u) << outcome.standardError;
  EXPECT_EQ(programs.Contents(), before);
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
  // Released unhindered, so that its own full copy, larger than the limit, is in place.
  ExpectShown(DropLimited(programs, WriteDatabase(drops_.Child("newer.dat"), newer), kNoLimit), kSuccessNotice);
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

// ---- Killed at every step -------------------------------------------------

constexpr char kStrace[] = "/usr/bin/strace";

// The system calls at which a release changes the folder or starts a
// generator, and at whose entry a kill stops it before the change.
const char* const kSteps[] = {"flock", "write", "fsync", "renameat", "renameat2", "unlink", "mkdir", "mkdirat", "clone"};

// Runs `program` under strace, which kills it as it enters its `count`-th
// call of `step`. Its exit status is -1 when it was killed.
ProgramOutcome RunKilledAt(const std::string& step, int count, const std::string& program,
                           const std::vector<std::string>& arguments, const std::string& folder) {
  std::vector<std::string> command = {"-o", "/dev/null", "-e",
                                      "inject=" + step + ":signal=SIGKILL:when=" + std::to_string(count), program};
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environment = MessagesOnOutput();
  // The leak check at exit cannot run under a tracer, nor does the kill leave it anything to check.
  const char* sanitizer = getenv("ASAN_OPTIONS");
  environment.push_back("ASAN_OPTIONS=" + std::string(sanitizer != nullptr ? sanitizer : "") + ":detect_leaks=0");
  return RunProgram(kStrace, command, folder, environment);
}

// Recovers the program folder as an operator does: with the repair of the
// web check, which finishes or undoes the stopped release in its turn. Its
// findings are not judged here (a generator that the recovery started may
// still be at work), only the folder that the generators leave.
void Repair(const ProgramFolder& programs) {
  const ProgramOutcome repaired = RunProgram(ranvik_PATH, {"web", "check", "--repair", programs.path()});
  EXPECT_TRUE(repaired.exitStatus == 0 || repaired.exitStatus == 1) << repaired.standardError;
  // The folder has no key: the one line on standard error says that it is unsigned.
  EXPECT_EQ(repaired.standardError.rfind("ranvik: note: the publication is unsigned: ", 0), 0u) << repaired.standardError;
  EXPECT_EQ(std::count(repaired.standardError.begin(), repaired.standardError.end(), '\n'), 1);
  EXPECT_EQ(repaired.standardOutput.find("not repaired: " + programs.Child("release.journal")), std::string::npos)
      << repaired.standardOutput;
}

using DropshelfKillTest = DropshelfTest;

// Each kind of step in a test of its own, so that they run side by side.
class DropshelfKilledAtTest : public DropshelfTest, public ::testing::WithParamInterface<const char*> {};

// Under AddressSanitizer every run is several times slower: there every
// fourth call is a kill point, which still stops each kind of step of a
// release somewhere, so that the test keeps within its time.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kKillPointStride = 4;
#else
constexpr int kKillPointStride = 1;
#endif

TEST_P(DropshelfKilledAtTest, EveryCallLeavesTheFolderInTheOldOrTheNewState) {
  const std::string step = GetParam();
  const std::string patch = "web/20260202/20260101-20260202.dif";
  // Waits until the generators are done, then takes what the folder holds.
  const auto settled = [&](const ProgramFolder& programs) {
    EXPECT_TRUE(WaitForFile(programs.Child(patch), kGeneratorPatience));
    EXPECT_TRUE(WaitUntilNoProcessWorksIn(programs.Child("web/20260202"), kGeneratorPatience));
    return programs.Contents();
  };
  // The old state: the first release, published whole, as the repair finds it.
  const auto firstReleased = [&](const ProgramFolder& programs) {
    ExpectShown(programs.Drop({januaryFile_}), kSuccessNotice);
  };
  ProgramFolder unstopped;
  firstReleased(unstopped);
  ExpectShown(unstopped.Drop({februaryFile_}), kSuccessNotice);
  const FolderSnapshot newState = settled(unstopped);

  for (int count = 1;; count += kKillPointStride) {
    SCOPED_TRACE(step + " " + std::to_string(count));
    ProgramFolder programs;
    firstReleased(programs);
    const FolderSnapshot oldState = programs.Contents();
    const ProgramOutcome killed = RunKilledAt(step, count, programs.Program("Dropshelf"), {februaryFile_}, "");
    if (killed.exitStatus != -1) {
      // The run made fewer such calls: it went to its end, and every kill point has been tried.
      ExpectShown(killed, kSuccessNotice);
      EXPECT_GT(count, 1) << "no call of " << step << " to kill at";
      break;
    }
    Repair(programs);
    const bool undone = programs.Contents() == oldState;
    if (!undone) {
      EXPECT_EQ(settled(programs), newState);
    }
    // The next drop of the same file finds the version released or releases it.
    ExpectShown(programs.Drop({februaryFile_}), undone ? kSuccessNotice : kDuplicateNotice);
    EXPECT_EQ(settled(programs), newState);
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, DropshelfKilledAtTest, ::testing::ValuesIn(kSteps),
                         [](const ::testing::TestParamInfo<const char*>& step) { return std::string(step.param); });

// A generator killed as it moves its patch into place leaves the temporary
// file behind; the next release removes it, and the patch is made again.
TEST_F(DropshelfKillTest, TheNextRunRemovesAKilledGeneratorsTemporaryFile) {
  ProgramFolder programs;
  Published(programs, "20260101", january_);
  ExpectShown(programs.Drop({februaryFile_}), kSuccessNotice);
  const std::string patchFolder = programs.Child("web/20260202");
  ASSERT_TRUE(WaitUntilNoProcessWorksIn(patchFolder, kGeneratorPatience));
  ASSERT_TRUE(platform::RemoveFile(Wide(patchFolder + "/20260101-20260202.dif")).ok());
  const ProgramOutcome killed = RunKilledAt("renameat", 1, programs.Program("Difforge"),
                                            {programs.Child("dat/20260202.dat"), programs.Child("dat/20260101.dat")},
                                            patchFolder);
  ASSERT_EQ(killed.exitStatus, -1);
  const std::vector<std::string> left = ListFolder(patchFolder);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].rfind("20260101-20260202.dif.tmp", 0), 0u) << left[0];

  const std::vector<BuildRecord> march = Release(3, 3);
  ExpectShown(programs.Drop({WriteDatabase(drops_.Child("march.dat"), march)}), kSuccessNotice);
  EXPECT_EQ(ListFolder(patchFolder), std::vector<std::string>{});
  ExpectPatch(programs.Child("web/20260303/20260202-20260303.dif"), february_, march);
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
      {"no archive can be made", "dat", kFailureNotice},
      {"the list cannot be replaced", "", kFailureNotice},
      {"the list cannot be published", "web", kFailureNotice},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFolder programs;
    January(programs);
    const std::string folder = programs.Child(c.readOnly);
    chmod(folder.c_str(), 0555);
    const FolderSnapshot before = programs.Contents();
    const ProgramOutcome outcome = DropLimited(programs, february_, kNoLimit);
    chmod(folder.c_str(), 0755);
    ExpectShown(outcome, c.message);
    EXPECT_EQ(programs.Contents(), before);
  }
}

// Every pair that gets no patch leaves no file and says why in the program
// folder's log, after the two databases: the file that was refused and the
// reason. The read-only folder counts only for a user other than the superuser
// (.ci/unprivileged.sh runs this as nobody).
TEST_F(DifforgeFaultTest, EveryRefusalNamesItsCauseInTheLog) {
  const std::string junk = databases_.Child("junk.dat");
  WriteFile(junk, "no database at all");
  const std::string missing = databases_.Child("missing.dat");
  // A pair whose every record changes, so that compressing its patch takes
  // more memory than the limit leaves.
  std::vector<BuildRecord> renamed = SampleRelease(200000, 2024, 2, 1);
  for (size_t k = 0; k + 1 < renamed.size(); ++k) renamed[k].area = "renamed area " + std::to_string(k);
  const std::vector<std::string> large = {
      WriteDatabase(databases_.Child("large-old.dat"), SampleRelease(200000, 2024, 1, 1)),
      WriteDatabase(databases_.Child("large-new.dat"), renamed)};
  const bool permissionsCount = geteuid() != 0;  // the superuser writes into a read-only folder all the same
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    bool readOnlyFolder;
    uint64_t memoryLimit;
    std::string cause;  // what the line says after "no patch: "
  } cases[] = {
      {"a missing database", {arguments_[0], missing}, false, kNoLimit, missing + ": "},
      {"a file that is no database", {junk, arguments_[1]}, false, kNoLimit, junk + ": "},
      {"two databases of one version", {arguments_[0], arguments_[0]}, false, kNoLimit,
       "both databases are version 20240101"},
      {"a read-only working folder", arguments_, true, kNoLimit, std::string(kPatchName) + ": Permission denied"},
      {"memory that runs out", large, false, uint64_t{48} << 20, "memory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.readOnlyFolder && !permissionsCount) continue;
    if (c.memoryLimit != kNoLimit && kSanitizedBuild) continue;  // a sanitizer reserves more than the limit
    ProgramFolder programs;
    TempFolder working;
    if (c.readOnlyFolder) chmod(working.path().c_str(), 0555);
    const ProgramOutcome outcome = c.memoryLimit == kNoLimit
                                       ? RunLimited(programs.Program("Difforge"), c.arguments, working.path(), kNoLimit)
                                       : RunProgramWithMemoryLimit(programs.Program("Difforge"), c.arguments,
                                                                   working.path(), {}, c.memoryLimit);
    chmod(working.path().c_str(), 0755);
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(ListFolder(working.path()), std::vector<std::string>{});
    const std::string logged = "Difforge \"" + c.arguments[0] + "\" \"" + c.arguments[1] + "\": no patch: ";
    const std::vector<std::string> lines = programs.LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind(logged, 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(c.cause, logged.size()), std::string::npos) << lines[0];
  }
}

}  // namespace
}  // namespace ranvik_test
