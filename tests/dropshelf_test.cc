// End-to-end runs of Dropshelf (and Difforge) copied side by side into a
// temporary program folder, the same on every platform.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_lock.h"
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

// The patches under web/ by the pair of versions they join, once `count` of
// them are there; fewer when the generators have not made them in time.
std::map<std::pair<std::string, std::string>, std::string> WaitForPatches(const ProgramFolder& programs,
                                                                         size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kGeneratorPatience);
  std::map<std::pair<std::string, std::string>, std::string> patches;
  for (;;) {
    patches.clear();
    for (const std::string& folder : ListFolder(programs.Child("web"))) {
      if (!IsFolder(programs.Child("web/" + folder))) continue;
      for (const std::string& name : ListFolder(programs.Child("web/" + folder))) {
        const size_t dash = name.find('-');
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".dif") != 0 || dash == std::string::npos) continue;
        patches[{name.substr(0, dash), name.substr(dash + 1, name.size() - 4 - dash - 1)}] =
            programs.Child("web/" + folder + "/" + name);
      }
    }
    if (patches.size() >= count || std::chrono::steady_clock::now() > deadline) return patches;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Runs that would each read the same list take turns instead: each one's
// patch joins it to the run before it, so that the patches of ten runs form
// one chain, in the order of their turns, that ends with the listed version.
TEST_F(DropshelfTest, TenDropsAtOnceTakeTurnsAndChainTheirPatches) {
  ProgramFolder programs;
  std::map<std::string, std::vector<BuildRecord>> releases;
  std::vector<std::string> versions;
  std::vector<std::string> files;
  for (int day = 1; day <= 10; ++day) {
    versions.push_back(std::to_string(20260300 + day));
    releases[versions.back()] = Release(3, day);
    files.push_back(WriteDatabase(drops_.Child(versions.back() + ".dat"), releases[versions.back()]));
  }
  std::vector<ProgramOutcome> outcomes(files.size());
  std::vector<std::thread> runs;
  for (size_t k = 0; k < files.size(); ++k) runs.emplace_back([&, k] { outcomes[k] = programs.Drop({files[k]}); });
  for (std::thread& run : runs) run.join();
  for (size_t k = 0; k < files.size(); ++k) {
    ExpectShown(outcomes[k], kSuccessNotice);
    EXPECT_EQ(outcomes[k].standardError, "") << versions[k];
    EXPECT_EQ(ReadFile(programs.Child("dat/" + versions[k] + ".dat")), ReadFile(files[k]));
  }

  const auto patches = WaitForPatches(programs, files.size() - 1);
  ASSERT_EQ(patches.size(), files.size() - 1);
  std::map<std::string, std::set<std::string>> neighbours;
  for (const auto& patch : patches) {
    neighbours[patch.first.first].insert(patch.first.second);
    neighbours[patch.first.second].insert(patch.first.first);
    ExpectPatch(patch.second, releases[patch.first.first], releases[patch.first.second]);
  }
  // A chain: walked from the last run's version, it meets every version once.
  const std::string list = ReadFile(programs.Child("versions.ini"));
  const std::string last = list.substr(std::string("[versions]\r\n").size(), 8);
  ASSERT_EQ(list, ListText(last + "\r\n"));
  ASSERT_EQ(neighbours[last].size(), 1u);
  std::set<std::string> walked = {last};
  for (std::string at = last, from; walked.size() < versions.size();) {
    std::string next;
    for (const std::string& neighbour : neighbours[at]) {
      if (neighbour != from) next = neighbour;
    }
    ASSERT_FALSE(next.empty()) << "the chain breaks at " << at;
    ASSERT_TRUE(walked.insert(next).second) << "the chain meets " << next << " twice";
    from = at;
    at = next;
  }
}

// The journal that a run stopped halfway leaves: it was releasing `version`
// onto a list of the lines `listed`.
std::string Journal(const std::string& version, const std::vector<std::string>& listed) {
  std::string text = "ranvik release journal\nversion " + version + "\n";
  for (const std::string& line : listed) text += "listed " + line + "\n";
  return text;
}

// What a stopped run's writes left behind: a temporary file of everything
// that a release writes.
void LeaveTemporaryFiles(const ProgramFolder& programs) {
  for (const std::string& path :
       {"dat/" + TemporaryNameOf("20260202.dat"), TemporaryNameOf("versions.ini"), TemporaryNameOf("release.journal"),
        "web/" + TemporaryNameOf("versions.txt"), "web/20260202/" + TemporaryNameOf("20260101-20260202.dif")}) {
    WriteFile(programs.Child(path), "left by a write that was stopped");
  }
}

// The next run finishes or undoes what a run stopped halfway left, and
// removes the temporary files that no writer holds, before its own release.
TEST_F(DropshelfTest, NextRunFinishesOrUndoesAStoppedRelease) {
  const struct {
    const char* name;
    std::function<void(const ProgramFolder&)> stoppedRun;  // beyond January's published release
    const char* message;  // of the drop of February after it
  } cases[] = {
      {"stopped before its list was replaced: undone, then released anew",
       [&](const ProgramFolder& programs) { WriteDatabase(programs.Child("dat/20260202.dat"), january_); },
       kSuccessNotice},
      {"stopped after its list was replaced: finished, so the version is done",
       [&](const ProgramFolder& programs) {
         WriteDatabase(programs.Child("dat/20260202.dat"), february_);
         WriteFile(programs.Child("versions.ini"), ListText("20260202\r\n"));
       },
       kDuplicateNotice},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFolder programs;
    programs.Released("20260101", january_);
    programs.CreateFolder("web");
    programs.CreateFolder("web/20260202");
    WriteFile(programs.Child("web/versions.txt"), ListText("20260101\r\n"));
    c.stoppedRun(programs);
    WriteFile(programs.Child("release.journal"), Journal("20260202", {"20260101"}));
    LeaveTemporaryFiles(programs);
    // A generator at work holds its temporary file, which must stay.
    const std::string working = programs.Child("web/20260202/" + TemporaryNameOf("20260303-20260202.dif"));
    platform::FileLock writer;
    ASSERT_TRUE(platform::FileLock::Take(Wide(working), 0, &writer).ok());

    const ProgramOutcome outcome = programs.Drop({februaryFile_});
    ExpectShown(outcome, c.message);
    EXPECT_EQ(outcome.standardError, "");
    EXPECT_EQ(ReadFile(programs.Child("dat/20260202.dat")), ReadFile(februaryFile_));
    EXPECT_EQ(ReadFile(programs.Child("versions.ini")), ListText("20260202\r\n"));
    EXPECT_EQ(ReadFile(programs.Child("web/versions.txt")), ListText("20260202\r\n"));
    ExpectPatch(programs.Child("web/20260202/20260101-20260202.dif"), january_, february_);
    EXPECT_EQ(ListFolder(programs.path()), (std::vector<std::string>{ProgramFileName("Difforge"),
                                                                     ProgramFileName("Dropshelf"), "dat",
                                                                     "release.lock", "versions.ini", "web"}));
    EXPECT_EQ(ListFolder(programs.Child("dat")), (std::vector<std::string>{"20260101.dat", "20260202.dat"}));
    EXPECT_EQ(ListFolder(programs.Child("web")), (std::vector<std::string>{"20260202", "versions.txt"}));
    EXPECT_EQ(ListFolder(programs.Child("web/20260202")),
              (std::vector<std::string>{"20260101-20260202.dif", TemporaryNameOf("20260303-20260202.dif")}));
  }
}

TEST_F(DropshelfTest, AJournalThatThisProgramDidNotWriteStopsTheRun) {
  ProgramFolder programs(false);
  programs.Released("20260101", january_);
  WriteFile(programs.Child("release.journal"), Journal("20260202x", {"20260101"}));
  const FolderSnapshot before = programs.Contents();
  const ProgramOutcome outcome = programs.Drop({februaryFile_});
  ExpectShown(outcome, kFailureNotice);
  EXPECT_EQ(outcome.standardError, "Dropshelf: cannot recover " + programs.Child("release.journal") +
                                       ": not a release journal as this program writes it" + kErrorLineEnd);
  EXPECT_EQ(programs.Contents(), before);
}

// A run waits for the one before it, but not for ever.
TEST_F(DropshelfTest, ARunThatCannotTakeItsTurnShowsTheFailure) {
  ProgramFolder programs(false);
  programs.Released("20260101", january_);
  const FolderSnapshot before = programs.Contents();
  platform::FileLock earlierRun;
  ASSERT_TRUE(platform::FileLock::Take(Wide(programs.Child("release.lock")), 0, &earlierRun).ok());
  const ProgramOutcome outcome = programs.Drop({februaryFile_});
  ExpectShown(outcome, kFailureNotice);
  EXPECT_EQ(outcome.standardError, "Dropshelf: cannot lock " + programs.Child("release.lock") +
                                       ": still locked by another process after 30 seconds" + kErrorLineEnd);
  EXPECT_EQ(programs.Contents(), before);
}

}  // namespace
}  // namespace ranvik_test
