// End-to-end release runs on what only POSIX systems have: the modes of the
// published files, and the failures of a dangling symbolic link and a file
// size limit.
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

}  // namespace
}  // namespace ranvik_test
