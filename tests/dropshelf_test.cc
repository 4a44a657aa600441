// End-to-end runs of Dropshelf (and Difforge) copied side by side into a
// temporary program folder.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/patch_fixtures.h"
#include "tests/support/database_files.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"
#include "tools/patch_reader.h"

namespace {

using ranvik::BuildRecord;
using ranvik_test::FileExists;
using ranvik_test::ListFolder;
using ranvik_test::ProgramOutcome;
using ranvik_test::ReadFile;
using ranvik_test::SampleRelease;
using ranvik_test::TempFolder;
using ranvik_test::WaitForFile;
using ranvik_test::WriteDatabase;
using ranvik_test::WriteFile;

const char kDropPrompt[] = "提示：请把Ranvik数据库文件拖动到本程序上。\n";
const char kDuplicateNotice[] = "提示：已经生成过该版本的补丁了。\n";
const char kSuccessNotice[] = "提示：恭喜你，补丁已经生成。\n";
const char kFailureNotice[] = "提示：补丁发布失败，请检查程序文件夹。\n";

constexpr double kGeneratorPatience = 120;  // seconds that one Difforge run may take

std::string ListText(const std::string& lines) { return "[versions]\r\n" + lines; }

// A release of 2026 with the same ranges as every other, so that the patch
// between two of them changes texts: one country and the version record's date.
std::vector<BuildRecord> Release(int month, int day) {
  std::vector<BuildRecord> records = SampleRelease(16, 2026, month, day);
  records[1].country = "Release " + std::to_string(month * 100 + day);
  return records;
}

void CopyProgram(const std::string& from, const std::string& to) {
  WriteFile(to, ReadFile(from));
  chmod(to.c_str(), 0755);
}

// A file's bytes, or for a program a fingerprint that is shorter to print.
std::string FileSummary(const std::string& bytes) {
  if (bytes.size() < 4096) return "file " + bytes;
  return "file of " + std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>()(bytes));
}

// What a folder holds: files by their bytes, links by their target, folders
// by a mark; the dat and web folders themselves are left out, their contents not.
void Snapshot(const std::string& path, const std::string& relative, std::map<std::string, std::string>* entries) {
  for (const std::string& name : ListFolder(path)) {
    const std::string child = path + "/" + name;
    const std::string key = relative + name;
    struct stat status;
    lstat(child.c_str(), &status);
    if (S_ISLNK(status.st_mode)) {
      char target[4096];
      const ssize_t length = readlink(child.c_str(), target, sizeof target);
      (*entries)[key] = "link to " + std::string(target, length > 0 ? static_cast<size_t>(length) : 0);
    } else if (S_ISDIR(status.st_mode)) {
      if (relative != "" || (name != "dat" && name != "web")) (*entries)[key] = "folder";
      Snapshot(child, key + "/", entries);
    } else {
      (*entries)[key] = FileSummary(ReadFile(child));
    }
  }
}

std::map<std::string, std::string> Snapshot(const std::string& path) {
  std::map<std::string, std::string> entries;
  Snapshot(path, "", &entries);
  return entries;
}

// A program folder with Dropshelf, and Difforge when asked for, in it.
class ProgramFolder {
 public:
  explicit ProgramFolder(bool withGenerator = true, const std::string& name = "ranvik-release")
      : folder_(name) {
    CopyProgram(Dropshelf_PATH, Child("Dropshelf"));
    if (withGenerator) CopyProgram(Difforge_PATH, Child("Difforge"));
  }

  std::string Child(const std::string& name) const { return folder_.Child(name); }
  const std::string& path() const { return folder_.path(); }

  // Drops the files onto Dropshelf; no graphical session, a UTF-8 terminal.
  ProgramOutcome Drop(const std::vector<std::string>& files) const {
    return ranvik_test::RunProgram(Child("Dropshelf"), files, "", {"DISPLAY=", "WAYLAND_DISPLAY=", "LC_ALL=C.UTF-8"});
  }

  // The state after a release of `version`: its archive and the list naming it.
  void Released(const std::string& version, const std::vector<BuildRecord>& records) const {
    mkdir(Child("dat").c_str(), 0777);
    WriteDatabase(Child("dat/" + version + ".dat"), records);
    WriteFile(Child("versions.ini"), ListText(version + "\r\n"));
  }

 private:
  TempFolder folder_;
};

// Two releases, and the databases dropped onto the programs, kept apart from them.
class DropshelfTest : public ::testing::Test {
 protected:
  DropshelfTest()
      : january_(Release(1, 1)),
        february_(Release(2, 2)),
        januaryFile_(WriteDatabase(drops_.Child("january.dat"), january_)),
        februaryFile_(WriteDatabase(drops_.Child("february.dat"), february_)) {}

  TempFolder drops_;
  const std::vector<BuildRecord> january_;
  const std::vector<BuildRecord> february_;
  const std::string januaryFile_;
  const std::string februaryFile_;
};

void ExpectShown(const ProgramOutcome& outcome, const char* message) {
  EXPECT_EQ(outcome.standardOutput, message);
  EXPECT_EQ(outcome.exitStatus, 1);
}

// Waits for the patch and checks that it leads from the older records to the newer.
void ExpectPatch(const std::string& path, const std::vector<BuildRecord>& older,
                 const std::vector<BuildRecord>& newer) {
  ASSERT_TRUE(WaitForFile(path, kGeneratorPatience)) << path;
  ranvik::Patch patch;
  std::vector<BuildRecord> patched;
  std::string error;
  ASSERT_TRUE(ranvik::ReadPatch(ReadFile(path), &patch, &error)) << error;
  ASSERT_TRUE(ranvik::ApplyPatch(patch, older, &patched, &error)) << error;
  EXPECT_EQ(patched, newer);
}

TEST_F(DropshelfTest, AsksForADatabaseAndTouchesNothing) {
  ProgramFolder programs;
  WriteFile(drops_.Child("text.dat"), "no database at all");
  const std::vector<std::vector<std::string>> commandLines = {
      {}, {drops_.Child("text.dat")}, {drops_.Child("missing.dat")}, {drops_.Child("")}};
  for (const std::vector<std::string>& arguments : commandLines) {
    ExpectShown(programs.Drop(arguments), kDropPrompt);
    EXPECT_EQ(ListFolder(programs.path()), (std::vector<std::string>{"Difforge", "Dropshelf"}));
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
  for (const std::string& name : {std::string("ranvik-release"), std::string("程序 文件夹 'a;b' \"c\""),
                                  std::string(200, 'l')}) {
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
    const auto before = Snapshot(programs.path());
    ExpectShown(programs.Drop({januaryFile_}), kDuplicateNotice);
    EXPECT_EQ(Snapshot(programs.path()), before) << c.name;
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

// Keeps written files below `bytes` for the programs that we start meanwhile.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &earlier_);
    rlimit limit = earlier_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &earlier_); }

 private:
  rlimit earlier_;
};

TEST_F(DropshelfTest, UndoesARunWhoseListCannotBeReplacedOrPublished) {
  const std::string largeSection = "[other]\r\n" + std::string(8000, 'x') + "\r\n";
  const struct {
    const char* name;
    std::function<void(const ProgramFolder&)> setUp;
    rlim_t fileSizeLimit;
    const char* failedStep;
  } cases[] = {
      {"a first release whose web folder is a dangling link",
       [](const ProgramFolder& programs) { symlink("nowhere", programs.Child("web").c_str()); }, RLIM_INFINITY,
       "cannot publish"},
      {"a second release whose web folder is a dangling link",
       [&](const ProgramFolder& programs) {
         programs.Released("20260101", january_);
         symlink("nowhere", programs.Child("web").c_str());
       },
       RLIM_INFINITY, "cannot publish"},
      {"a folder where versions.txt must be written",
       [&](const ProgramFolder& programs) {
         programs.Released("20260101", january_);
         mkdir(programs.Child("web").c_str(), 0777);
         mkdir(programs.Child("web/versions.txt").c_str(), 0777);
       },
       RLIM_INFINITY, "cannot publish"},
      {"a list too large for the file size limit",
       [&](const ProgramFolder& programs) {
         programs.Released("20260101", january_);
         WriteFile(programs.Child("versions.ini"), largeSection + ListText("20260101\r\n"));
       },
       4096, "cannot replace"},
      {"a folder where versions.ini must be read", [](const ProgramFolder& programs) {
         mkdir(programs.Child("versions.ini").c_str(), 0777);
       },
       RLIM_INFINITY, "cannot read"},
  };
  ASSERT_LT(ReadFile(februaryFile_).size(), 4096u);
  for (const auto& c : cases) {
    ProgramFolder programs(false);
    c.setUp(programs);
    const auto before = Snapshot(programs.path());
    ProgramOutcome outcome;
    {
      const FileSizeLimit limit(c.fileSizeLimit);
      outcome = programs.Drop({februaryFile_});
    }
    ExpectShown(outcome, kFailureNotice);
    EXPECT_EQ(Snapshot(programs.path()), before) << c.name;
    // One line that names the failed step and the system's reason.
    EXPECT_EQ(outcome.standardError.find(c.failedStep), std::strlen("Dropshelf: ")) << outcome.standardError;
    EXPECT_EQ(outcome.standardError.find('\n'), outcome.standardError.size() - 1) << outcome.standardError;
  }
}

TEST_F(DropshelfTest, KeepsTheReleaseWhenAGeneratorCannotBeStarted) {
  ProgramFolder programs(false);
  programs.Released("20260101", january_);
  const ProgramOutcome outcome = programs.Drop({februaryFile_});
  ExpectShown(outcome, kFailureNotice);
  EXPECT_EQ(outcome.standardError.find("Dropshelf: cannot start " + programs.Child("Difforge") + ": "), 0u)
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
  mkdir(programs.Child("web").c_str(), 0777);
  WriteFile(programs.Child("web/20260202"), "a file where the patch folder belongs");
  const ProgramOutcome outcome = programs.Drop({februaryFile_});
  ExpectShown(outcome, kFailureNotice);
  EXPECT_EQ(outcome.standardError.find("Dropshelf: cannot create " + programs.Child("web/20260202") + ": "), 0u)
      << outcome.standardError;
  EXPECT_EQ(ReadFile(programs.Child("versions.ini")), ListText("20260202\r\n"));
  ExpectPatch(programs.Child("web/20260303/20260202-20260303.dif"), february_, march);
}

}  // namespace
