// End-to-end release runs on what only POSIX systems have: the modes of the
// published files, a dropped link re-pointed during the run, the failures
// of a dangling symbolic link and a file size limit, and a graphical session
// that the dialog cannot use.
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_lock.h"
#include "tests/support/dropshelf_fixtures.h"
#include "tests/support/ranvik_fixtures.h"

namespace ranvik_test {
namespace {

using DropshelfPosixTest = DropshelfTest;

// A web server that runs as another user must be able to read the list and
// the patches, and the operator's other tools the archive.
TEST_F(DropshelfPosixTest, PublishedFilesAreReadableByOthers) {
  const mode_t earlier = umask(022);
  ProgramFolder programs;
  programs.Released("20260101", january_);
  ExpectShown(programs.Drop({februaryFile_}), kSuccessNotice);
  const std::string patch = programs.Child("web/20260202/20260101-20260202.dif");
  EXPECT_TRUE(WaitForFile(patch, kGeneratorPatience));
  umask(earlier);
  for (const std::string& path :
       {programs.Child("versions.ini"), programs.Child("web/versions.txt"), programs.Child("dat/20260202.dat"), patch}) {
    EXPECT_EQ(FileMode(path), 0644u) << path;
  }
}

TEST_F(DropshelfPosixTest, UndoesARunWhoseWebFolderIsADanglingLink) {
  const FailingRun runs[] = {
      {"a first release whose web folder is a dangling link",
       [](const ProgramFolder& programs) { symlink("nowhere", programs.Child("web").c_str()); }, "cannot publish"},
      {"a second release whose web folder is a dangling link",
       [&](const ProgramFolder& programs) {
         programs.Released("20260101", january_);
         symlink("nowhere", programs.Child("web").c_str());
       },
       "cannot publish"},
  };
  for (const FailingRun& run : runs) ExpectUndone(run);
}

TEST_F(DropshelfPosixTest, UndoesARunWhoseListOutgrowsTheFileSizeLimit) {
  ASSERT_LT(ReadFile(februaryFile_).size(), 4096u);
  const std::string largeSection = "[other]\r\n" + std::string(8000, 'x') + "\r\n";
  const FailingRun run = {"a list too large for the file size limit",
                          [&](const ProgramFolder& programs) {
                            programs.Released("20260101", january_);
                            WriteFile(programs.Child("versions.ini"), largeSection + ListText("20260101\r\n"));
                          },
                          "cannot replace"};
  ExpectUndone(run, [&](const ProgramFolder& programs) {
    return RunProgramWithFileSizeLimit(programs.Program("Dropshelf"), {februaryFile_}, "", MessagesOnOutput(), 4096);
  });
}

// With a graphical session that cannot be used, zenity ends with 1, as for a
// dialog closed without OK. The message then goes to standard output, and
// when that cannot be written either, the run ends with 0: a box not shown.
TEST_F(DropshelfPosixTest, AMessageThatNoDialogShowedIsPrintedOrEndsTheRunWithZero) {
  TempFolder tools;
  WriteFile(tools.Child("zenity"), "#!/bin/sh\nexit 1\n");
  chmod(tools.Child("zenity").c_str(), 0755);
  const std::vector<std::string> unusableDisplay = {"PATH=" + tools.path() + ":/usr/bin:/bin", "DISPLAY=:97",
                                                    "WAYLAND_DISPLAY=", "LC_ALL=C.UTF-8"};
  ProgramFolder programs;
  ExpectShown(RunProgram(programs.Program("Dropshelf"), {}, "", unusableDisplay), kDropPrompt);
  // The system's zenity too, when there is one: it cannot open display :97.
  if (FileExists("/usr/bin/zenity")) {
    std::vector<std::string> systemZenity = unusableDisplay;
    systemZenity[0] = "PATH=/usr/bin:/bin";
    ExpectShown(RunProgram(programs.Program("Dropshelf"), {}, "", systemZenity), kDropPrompt);
  }
  const ProgramOutcome unwritable =
      RunProgram("/bin/sh", {"-c", "exec \"$0\" > /dev/full", programs.Program("Dropshelf")}, "", unusableDisplay);
  EXPECT_EQ(unwritable.exitStatus, 0);
}

// The dropped file is read once: a link re-pointed to other bytes after the
// check, while the run waits for its turn, does not change what is archived.
TEST_F(DropshelfPosixTest, ArchivesTheBytesThatWereChecked) {
  ProgramFolder programs(false);
  const std::string dropped = drops_.Child("dropped.dat");
  const std::string garbage = drops_.Child("garbage.dat");
  WriteFile(garbage, "no database at all");
  ASSERT_EQ(symlink(februaryFile_.c_str(), dropped.c_str()), 0);
  platform::FileLock earlierRun;
  ASSERT_TRUE(platform::FileLock::Acquire(Wide(programs.Child("release.lock")), 0, &earlierRun).ok());
  ProgramOutcome outcome;
  std::thread run([&] { outcome = programs.Drop({dropped}); });
  // The run makes the web folder after the check, right before it waits for its turn.
  const bool checked = WaitForFile(programs.Child("web"), kGeneratorPatience);
  const std::string repointed = dropped + ".new";
  symlink(garbage.c_str(), repointed.c_str());
  rename(repointed.c_str(), dropped.c_str());
  earlierRun = platform::FileLock();
  run.join();
  ASSERT_TRUE(checked);
  ExpectShown(outcome, kSuccessNotice);
  EXPECT_EQ(ReadFile(programs.Child("dat/20260202.dat")), ReadFile(februaryFile_));
}

// When the list cannot be published and its earlier bytes cannot be put back
// either, the list names the new version: the archive stays, and once the
// folder is mended the next run finishes the release.
TEST_F(DropshelfPosixTest, KeepsTheArchiveWhenPublishAndRestoreBothFail) {
  // Under the limit: the archive, the journal and the new list; above it: the earlier list.
  const uint64_t limit = 4096;
  ASSERT_LT(ReadFile(februaryFile_).size(), limit);
  const std::string other = "[other]\r\n" + std::string(3000, 'x') + "\r\n";
  const std::string longLine = ";" + std::string(2000, 'p');
  ProgramFolder programs;
  programs.Released("20260101", january_);
  WriteFile(programs.Child("versions.ini"), other + ListText("20260101\r\n" + longLine + "\r\n"));
  programs.CreateFolder("web");
  programs.CreateFolder("web/versions.txt");
  const ProgramOutcome outcome =
      RunProgramWithFileSizeLimit(programs.Program("Dropshelf"), {februaryFile_}, "", MessagesOnOutput(), limit);
  ExpectShown(outcome, kFailureNotice);
  EXPECT_EQ(outcome.standardError.find("Dropshelf: cannot publish " + programs.Child("web/versions.txt") + ": "), 0u)
      << outcome.standardError;
  const std::string restore = "\nDropshelf: cannot restore " + programs.Child("versions.ini") + ": File too large\n";
  EXPECT_EQ(outcome.standardError.find(restore), outcome.standardError.size() - restore.size())
      << outcome.standardError;
  EXPECT_EQ(ReadFile(programs.Child("versions.ini")), other + ListText("20260202\r\n"));
  EXPECT_EQ(ReadFile(programs.Child("dat/20260202.dat")), ReadFile(februaryFile_));
  EXPECT_TRUE(FileExists(programs.Child("release.journal")));

  ASSERT_EQ(rmdir(programs.Child("web/versions.txt").c_str()), 0);
  const ProgramOutcome next = programs.Drop({februaryFile_});
  ExpectShown(next, kDuplicateNotice);
  // The finished run starts generators for the listed lines that name an archive: not the long one.
  EXPECT_EQ(next.standardError,
            "Dropshelf: cannot patch from line \"" + longLine + "\": not the decimal text of a version\n");
  EXPECT_EQ(ReadFile(programs.Child("web/versions.txt")), other + ListText("20260202\r\n"));
  EXPECT_FALSE(FileExists(programs.Child("release.journal")));
  ExpectPatch(programs.Child("web/20260202/20260101-20260202.dif"), january_, february_);
}

// While the repair's generator waits for its turn, held by generators that
// hang, the repair holds no release lock: a drop meanwhile is released at
// once, where it was refused after the lock's patience.
TEST_F(DropshelfPosixTest, RepairLetsReleasesGoWhileItsGeneratorWaitsForATurn) {
  ProgramFolder programs;
  programs.Released("20260101", january_);
  ExpectShown(programs.Drop({februaryFile_}), kSuccessNotice);
  const std::string patch = programs.Child("web/20260202/20260101-20260202.dif");
  ASSERT_TRUE(WaitForFile(patch, kGeneratorPatience));
  ASSERT_TRUE(WaitUntilNoProcessWorksIn(programs.Child("web/20260202"), kGeneratorPatience));
  ASSERT_EQ(unlink(patch.c_str()), 0);
  std::vector<platform::FileLock> turns(std::max(1u, std::thread::hardware_concurrency()));
  for (size_t k = 0; k < turns.size(); ++k) {
    const std::string turn = programs.Child("generator-slots/slot-" + std::to_string(k));
    ASSERT_TRUE(platform::FileLock::Acquire(Wide(turn), 0, &turns[k]).ok()) << turn;
  }

  ProgramOutcome repaired;
  std::thread repair([&] { repaired = Ranvik({"web", "check", "--repair", programs.path()}); });
  const bool waiting = WaitUntilAProcessWorksIn(programs.Child("web/20260202"), kGeneratorPatience);
  const std::vector<BuildRecord> march = Release(3, 3);
  const ProgramOutcome dropped = programs.Drop({WriteDatabase(drops_.Child("march.dat"), march)});
  turns.clear();
  repair.join();
  ASSERT_TRUE(waiting);
  ExpectShown(dropped, kSuccessNotice);
  EXPECT_NE(repaired.standardOutput.find("repaired: " + patch + ": made the patch\n"), std::string::npos)
      << repaired.standardOutput;
  ExpectPatch(patch, january_, february_);
  ExpectPatch(programs.Child("web/20260303/20260202-20260303.dif"), february_, march);
}

}  // namespace
}  // namespace ranvik_test
