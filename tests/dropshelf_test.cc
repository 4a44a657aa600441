// End-to-end runs of Dropshelf (and Difforge) copied side by side into a
// temporary program folder, the same on every platform.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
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

// On Windows the box is the real one, closed with OK by the test's runner: its
// GBK text arrives as Chinese under code page 936, and OK gives exit status 1.
TEST_F(DropshelfTest, AsksForADatabaseAndTouchesNothing) {
  ProgramFolder programs;
  const std::string text = drops_.Child("not a database 提示.dat");
  WriteFile(text, "no database at all");
  const std::vector<std::vector<std::string>> commandLines = {
      {}, {text}, {drops_.Child("missing.dat")}, {drops_.Child("")}};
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
      {"listed but its archive gone", [&](const ProgramFolder& programs) {
         WriteFile(programs.Child("versions.ini"), ListText("20260101\r\n"));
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

// Versions are compared as unsigned 32-bit numbers: one of the year 300000 lies
// above 2^31 and is written as the negative number of its 32-bit pattern.
TEST_F(DropshelfTest, PatchesIntoTheFolderOfTheVersionThatIsLargerUnsigned) {
  const std::vector<BuildRecord> distant = SampleRelease(16, 300000, 1, 1);  // version 3000000101
  const std::string distantText = "-1294967195";
  const std::string distantFile = WriteDatabase(drops_.Child("distant.dat"), distant);
  const struct {
    const char* name;
    std::string listed;
    const std::vector<BuildRecord>& listedRecords;
    std::string dropped;
    std::string droppedVersion;
    const std::vector<BuildRecord>& older;
    std::string patch;
  } cases[] = {
      {"the listed version above 2^31", distantText, distant, februaryFile_, "20260202", february_,
       "20260202--1294967195.dif"},
      {"the dropped version above 2^31", "20260101", january_, distantFile, distantText, january_,
       "20260101--1294967195.dif"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFolder programs;
    programs.Released(c.listed, c.listedRecords);
    ExpectShown(programs.Drop({c.dropped}), kSuccessNotice);
    EXPECT_EQ(ReadFile(programs.Child("versions.ini")), ListText(c.droppedVersion + "\r\n"));
    ASSERT_EQ(ListFolder(programs.Child("web")), (std::vector<std::string>{distantText, "versions.txt"}));
    ExpectPatch(programs.Child("web/" + distantText + "/" + c.patch), c.older, distant);
  }
}

// Only a line that is exactly the decimal text of an archived version names a
// database of ours: every other line is told of and skipped, makes no folder
// and starts no generator, and the run ends with the failure notice. The
// release itself stands, and the archived versions get their patches.
TEST_F(DropshelfTest, PatchesOnlyFromLinesThatNameAnArchivedVersion) {
  ProgramFolder programs;
  programs.Released("20260101", january_);
  const std::vector<BuildRecord> mid = Release(1, 15);
  // Databases that a line's text would reach if it were taken as a path.
  WriteDatabase(programs.Child("dat/20260115x.dat"), mid);
  programs.CreateFolder("outside");
  WriteDatabase(programs.Child("outside/20260115.dat"), mid);
  // The lines that are no version's text, and those of versions not archived ("-1" is 0xFFFFFFFF).
  const struct {
    std::string line;
    bool archiveMissing;
  } skipped[] = {{"abc", false}, {"20260115x", false}, {"../outside/20260115", false}, {"-1", true},
                 {"99999999999", false}, {"020260101", false}, {"20260303", true}};
  std::string lines = "20260101\r\n";
  for (const auto& c : skipped) lines += c.line + "\r\n";
  WriteFile(programs.Child("versions.ini"), "[other]\r\nkeep\r\n" + ListText(lines + "abc\r\n20260101\r\n"));

  const ProgramOutcome outcome = programs.Drop({februaryFile_});
  ExpectShown(outcome, kFailureNotice);
  std::vector<std::string> reported;
  size_t begin = 0;
  for (size_t end; (end = outcome.standardError.find('\n', begin)) != std::string::npos; begin = end + 1) {
    reported.push_back(outcome.standardError.substr(begin, end - begin));
  }
  ASSERT_EQ(reported.size(), std::size(skipped)) << outcome.standardError;
  for (size_t k = 0; k < reported.size(); ++k) {
    const std::string& line = skipped[k].line;
    // The reason of a missing archive is the system's own text.
    const std::string reason =
        skipped[k].archiveMissing ? programs.Child("dat/" + line + ".dat") + ": " : "not the decimal text of a version";
    EXPECT_EQ(reported[k].rfind("Dropshelf: cannot patch from line \"" + line + "\": " + reason, 0), 0u) << reported[k];
  }
  EXPECT_EQ(ReadFile(programs.Child("versions.ini")), "[other]\r\nkeep\r\n" + ListText("20260202\r\n"));
  ExpectPatch(programs.Child("web/20260202/20260101-20260202.dif"), january_, february_);
  EXPECT_EQ(ListFolder(programs.Child("web")), (std::vector<std::string>{"20260202", "versions.txt"}));
  EXPECT_EQ(ListFolder(programs.Child("web/20260202")), std::vector<std::string>{"20260101-20260202.dif"});
}

// A section of any length is read whole: its last line counts as its first.
TEST_F(DropshelfTest, ReadsAListOfManyLinesWhole) {
  ProgramFolder programs;
  programs.Released("20260101", january_);
  std::string lines;
  for (int i = 0; i < 5000; ++i) lines += "20260101\r\n";
  WriteFile(programs.Child("versions.ini"), ListText(lines));
  const ProgramOutcome outcome = programs.Drop({februaryFile_});
  ExpectShown(outcome, kSuccessNotice);
  EXPECT_EQ(outcome.standardError, "");
  ExpectPatch(programs.Child("web/20260202/20260101-20260202.dif"), january_, february_);
  EXPECT_EQ(ListFolder(programs.Child("web")), (std::vector<std::string>{"20260202", "versions.txt"}));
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
      {"a list file larger than a version list can be",
       [](const ProgramFolder& programs) {
         WriteFile(programs.Child("versions.ini"), ListText(std::string(1 << 20, '\n')));
       },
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
