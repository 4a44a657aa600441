// End-to-end runs of Dropshelf (and Difforge) copied side by side into a
// temporary program folder, the same on every platform.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/dropshelf_fixtures.h"

namespace ranvik_test {
namespace {

// A folder name that every path which Dropshelf builds and hands on must keep
// whole: blanks, Chinese characters, quotes and a command separator of shells.
// Windows file names cannot hold '"', but '%' and '^' mean something to its shell.
#ifdef _WIN32
const char kOddFolderName[] = "程序 文件夹 'a;b' %c% ^d";
#else
const char kOddFolderName[] = "程序 文件夹 'a;b' \"c\"";
#endif

TEST_F(DropshelfTest, AsksForADatabaseAndTouchesNothing) {
  ProgramFolder programs;
  WriteFile(drops_.Child("text.dat"), "no database at all");
  const std::vector<std::vector<std::string>> commandLines = {
      {}, {drops_.Child("text.dat")}, {drops_.Child("missing.dat")}, {drops_.Child("")}};
  for (const std::vector<std::string>& arguments : commandLines) {
    ExpectShown(programs.Drop(arguments), kDropPrompt);
    EXPECT_EQ(ListFolder(programs.path()),
              (std::vector<std::string>{ProgramFileName("Difforge"), ProgramFileName("Dropshelf")}));
  }
}

TEST_F(DropshelfTest, FirstReleaseArchivesAndPublishesTheList) {
  std::vector<BuildRecord> undated = january_;
  undated.back().area = "no date";  // a valid database of version 0
  const struct {
    std::string file;
    std::string version;
  } cases[] = {{januaryFile_, "20260101"}, {WriteDatabase(drops_.Child("undated.dat"), undated), "0"}};
  for (const auto& c : cases) {
    ProgramFolder programs;
    const ProgramOutcome outcome = programs.Drop({c.file, "ignored"});
    ExpectShown(outcome, kSuccessNotice);
    EXPECT_EQ(outcome.standardError, "");
    EXPECT_EQ(ReadFile(programs.Child("dat/" + c.version + ".dat")), ReadFile(c.file));
    EXPECT_EQ(ReadFile(programs.Child("versions.ini")), ListText(c.version + "\r\n"));
    EXPECT_EQ(ReadFile(programs.Child("web/versions.txt")), ListText(c.version + "\r\n"));
    // No version was listed, so no generator has been started.
    EXPECT_EQ(ListFolder(programs.Child("web")), std::vector<std::string>{"versions.txt"});
    EXPECT_EQ(ListFolder(programs.Child("dat")), std::vector<std::string>{c.version + ".dat"});
  }
}

TEST_F(DropshelfTest, SecondReleaseMakesThePatchFromTheFirst) {
  // The folder names must survive every path that Dropshelf builds and hands
  // on, also when two such paths together are longer than 260 characters.
  for (const std::string& name : {std::string("ranvik-release"), std::string(kOddFolderName), std::string(200, 'l')}) {
    ProgramFolder programs(true, name);
    ExpectShown(programs.Drop({januaryFile_}), kSuccessNotice);
    const ProgramOutcome outcome = programs.Drop({februaryFile_});
    ExpectShown(outcome, kSuccessNotice);
    EXPECT_EQ(outcome.standardError, "");
    EXPECT_EQ(ReadFile(programs.Child("versions.ini")), ListText("20260202\r\n"));
    EXPECT_EQ(ReadFile(programs.Child("web/versions.txt")), ListText("20260202\r\n"));
    ExpectPatch(programs.Child("web/20260202/20260101-20260202.dif"), january_, february_);
  }
}

TEST_F(DropshelfTest, RefusesAVersionThatWasHandledBefore) {
  const struct {
    const char* name;
    std::function<void(const ProgramFolder&)> setUp;
  } cases[] = {
      {"the same file dropped twice", [&](const ProgramFolder& programs) {
         ExpectShown(programs.Drop({januaryFile_}), kSuccessNotice);
       }},
      {"archived but no longer listed", [&](const ProgramFolder& programs) {
         programs.Released("20260202", february_);
         WriteDatabase(programs.Child("dat/20260101.dat"), january_);
       }},
  };
  for (const auto& c : cases) {
    ProgramFolder programs;
    c.setUp(programs);
    const FolderSnapshot before = programs.Contents();
    ExpectShown(programs.Drop({januaryFile_}), kDuplicateNotice);
    EXPECT_EQ(programs.Contents(), before) << c.name;
  }
}

TEST_F(DropshelfTest, OlderReleasePatchesIntoTheListedNewerVersion) {
  ProgramFolder programs;
  programs.Released("20260202", february_);
  ExpectShown(programs.Drop({januaryFile_}), kSuccessNotice);
  EXPECT_EQ(ReadFile(programs.Child("dat/20260101.dat")), ReadFile(januaryFile_));
  EXPECT_EQ(ReadFile(programs.Child("versions.ini")), ListText("20260101\r\n"));
  ExpectPatch(programs.Child("web/20260202/20260101-20260202.dif"), january_, february_);
}

TEST_F(DropshelfTest, HandWrittenLinesNameTheirArchivesAsWritten) {
  ProgramFolder programs;
  const std::vector<BuildRecord> mid = Release(1, 15);
  programs.Released("20260101", january_);
  WriteDatabase(programs.Child("dat/20260115x.dat"), mid);
  WriteFile(programs.Child("versions.ini"), "[other]\r\nkeep\r\n" + ListText("20260101\r\nabc\r\n20260115x\r\n"));
  const ProgramOutcome outcome = programs.Drop({februaryFile_});
  ExpectShown(outcome, kSuccessNotice);
  EXPECT_EQ(outcome.standardError, "");
  EXPECT_EQ(ReadFile(programs.Child("versions.ini")), "[other]\r\nkeep\r\n" + ListText("20260202\r\n"));
  // "abc" reads as 0: its generator works in the new version's folder and finds no dat/abc.dat.
  EXPECT_EQ(ListFolder(programs.Child("web")), (std::vector<std::string>{"20260202", "versions.txt"}));
  ExpectPatch(programs.Child("web/20260202/20260101-20260202.dif"), january_, february_);
  ExpectPatch(programs.Child("web/20260202/20260115-20260202.dif"), mid, february_);
}

TEST_F(DropshelfTest, UndoesARunWhoseListCannotBeReadOrPublished) {
  const FailingRun runs[] = {
      {"a first release whose web folder is a file",
       [](const ProgramFolder& programs) { WriteFile(programs.Child("web"), "a file where the web folder belongs"); },
       "cannot publish"},
      {"a second release whose web folder is a file",
       [&](const ProgramFolder& programs) {
         programs.Released("20260101", january_);
         WriteFile(programs.Child("web"), "a file where the web folder belongs");
       },
       "cannot publish"},
      {"a folder where versions.txt must be written",
       [&](const ProgramFolder& programs) {
         programs.Released("20260101", january_);
         programs.CreateFolder("web");
         programs.CreateFolder("web/versions.txt");
       },
       "cannot publish"},
      {"a folder where versions.ini must be read",
       [](const ProgramFolder& programs) { programs.CreateFolder("versions.ini"); },
       "cannot read"},
  };
  for (const FailingRun& run : runs) ExpectUndone(run);
}

TEST_F(DropshelfTest, KeepsTheReleaseWhenAGeneratorCannotBeStarted) {
  ProgramFolder programs(false);
  programs.Released("20260101", january_);
  const ProgramOutcome outcome = programs.Drop({februaryFile_});
  ExpectShown(outcome, kFailureNotice);
  EXPECT_EQ(outcome.standardError.find("Dropshelf: cannot start " + programs.Program("Difforge") + ": "), 0u)
      << outcome.standardError;
  EXPECT_EQ(ReadFile(programs.Child("dat/20260202.dat")), ReadFile(februaryFile_));
  EXPECT_EQ(ReadFile(programs.Child("web/versions.txt")), ListText("20260202\r\n"));
  EXPECT_EQ(ListFolder(programs.Child("web/20260202")), std::vector<std::string>{});
}

TEST_F(DropshelfTest, GoesOnWithTheOtherVersionsWhenAPatchFolderCannotBeMade) {
  ProgramFolder programs;
  const std::vector<BuildRecord> march = Release(3, 3);
  programs.Released("20260101", january_);
  WriteDatabase(programs.Child("dat/20260303.dat"), march);
  WriteFile(programs.Child("versions.ini"), ListText("20260101\r\n20260303\r\n"));
  programs.CreateFolder("web");
  WriteFile(programs.Child("web/20260202"), "a file where the patch folder belongs");
  const ProgramOutcome outcome = programs.Drop({februaryFile_});
  ExpectShown(outcome, kFailureNotice);
  EXPECT_EQ(outcome.standardError.find("Dropshelf: cannot create " + programs.Child("web/20260202") + ": "), 0u)
      << outcome.standardError;
  EXPECT_EQ(ReadFile(programs.Child("versions.ini")), ListText("20260202\r\n"));
  ExpectPatch(programs.Child("web/20260303/20260202-20260303.dif"), february_, march);
}

}  // namespace
}  // namespace ranvik_test
