// End-to-end release runs on what only POSIX systems have: the modes of the
// published files, the failures of a dangling symbolic link and a file size
// limit, and a graphical session that the dialog cannot use.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/dropshelf_fixtures.h"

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

}  // namespace
}  // namespace ranvik_test
