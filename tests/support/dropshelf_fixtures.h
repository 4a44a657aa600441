// Fixtures of the end-to-end release tests: Dropshelf (and Difforge) copied
// side by side into a temporary program folder, two releases to drop onto
// them, and the checks of what a run shows and leaves.
#ifndef RANVIK_TESTS_SUPPORT_DROPSHELF_FIXTURES_H_
#define RANVIK_TESTS_SUPPORT_DROPSHELF_FIXTURES_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "client/apply_patch.h"
#include "format/patch_format.h"
#include "platform/platform.h"
#include "tests/support/database_files.h"
#include "tests/support/folder_snapshot.h"
#include "tests/support/patch_fixtures.h"
#include "tests/support/program_files.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace ranvik_test {

inline const char kDropPrompt[] = "提示：请把Ranvik数据库文件拖动到本程序上。\n";
inline const char kDuplicateNotice[] = "提示：已经生成过该版本的补丁了。\n";
inline const char kSuccessNotice[] = "提示：恭喜你，补丁已经生成。\n";
inline const char kFailureNotice[] = "提示：补丁发布失败，请检查程序文件夹。\n";

// How Dropshelf ends a line on standard error, a text stream on Windows.
#ifdef _WIN32
inline const char kErrorLineEnd[] = "\r\n";
#else
inline const char kErrorLineEnd[] = "\n";
#endif

constexpr double kGeneratorPatience = 120;  // seconds that one Difforge run may take

// Waits, up to `seconds`, until `done()` holds; true when it does.
template <typename Condition>
bool WaitUntil(Condition done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

inline std::string ListText(const std::string& lines) { return "[versions]\r\n" + lines; }

// A release of 2026 with the same ranges as every other, so that the patch
// between two of them changes texts: one country and the version record's date.
inline std::vector<BuildRecord> Release(int month, int day) {
  std::vector<BuildRecord> records = SampleRelease(16, 2026, month, day);
  records[1].country = "Release " + std::to_string(month * 100 + day);
  return records;
}

// A program folder with Dropshelf, and Difforge when asked for, in it.
class ProgramFolder {
 public:
  explicit ProgramFolder(bool withGenerator = true, const std::string& name = "ranvik-release") : folder_(name) {
    CopyProgram(Dropshelf_PATH, Program("Dropshelf"));
    if (withGenerator) CopyProgram(Difforge_PATH, Program("Difforge"));
  }

  std::string Child(const std::string& name) const { return folder_.Child(name); }
  // The path of one of our programs here, by its platform's file name.
  std::string Program(const std::string& name) const { return Child(ProgramFileName(name)); }
  const std::string& path() const { return folder_.path(); }

  // Drops the files onto Dropshelf; its messages arrive on standard output.
  ProgramOutcome Drop(const std::vector<std::string>& files) const {
    return RunProgram(Program("Dropshelf"), files, "", MessagesOnOutput());
  }

  // Creates the folder `name` here ('/' between levels).
  void CreateFolder(const std::string& name) const {
    const ranvik::Status created = platform::CreateFolder(Wide(Child(name)));
    EXPECT_TRUE(created.ok()) << created.message();
  }

  // The state after a release of `version`: its archive and the list naming it.
  void Released(const std::string& version, const std::vector<BuildRecord>& records) const {
    CreateFolder("dat");
    WriteDatabase(Child("dat/" + version + ".dat"), records);
    WriteFile(Child("versions.ini"), ListText(version + "\r\n"));
  }

  // The lines of the log `name` (dropshelf.log, or the one kept before it),
  // each without its time, which must be one of the UTC form.
  std::vector<std::string> LogLines(const std::string& name = "dropshelf.log") const {
    std::vector<std::string> texts;
    const std::string log = FileExists(Child(name)) ? ReadFile(Child(name)) : "";
    const std::regex stamped("(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ) (.*)");
    size_t begin = 0;
    for (size_t end; (end = log.find('\n', begin)) != std::string::npos; begin = end + 1) {
      std::smatch parts;
      const std::string line = log.substr(begin, end - begin);
      EXPECT_TRUE(std::regex_match(line, parts, stamped)) << line;
      texts.push_back(parts.size() == 3 ? parts[2].str() : line);
    }
    EXPECT_EQ(begin, log.size()) << "the log ends inside a line";
    return texts;
  }

  // What the folder holds, without the dat and web folders themselves and the
  // empty lock file of the runs (a run makes them and leaves them) but with
  // everything in the folders, and without the log, which every run appends
  // to, and the generators' turn files. The manifest's WRITTEN time reads as
  // "TIME": two runs a second apart make the same publication.
  FolderSnapshot Contents() const {
    FolderSnapshot entries = Snapshot(path());
    entries.erase("dropshelf.log");
    const auto manifest = entries.find("web/manifest.txt");
    if (manifest != entries.end()) {
      manifest->second = std::regex_replace(manifest->second, std::regex("\n# WRITTEN [^\n]*\n"), "\n# WRITTEN TIME\n");
    }
    // The generators' turn files: as many as generators ran at once.
    for (auto entry = entries.begin(); entry != entries.end();) {
      entry = entry->first.rfind("generator-slots", 0) == 0 ? entries.erase(entry) : std::next(entry);
    }
    for (const auto& made : {std::make_pair("dat", "folder"), std::make_pair("web", "folder"),
                             std::make_pair("release.lock", "file ")}) {
      const auto entry = entries.find(made.first);
      if (entry != entries.end() && entry->second == made.second) entries.erase(entry);
    }
    return entries;
  }

 private:
  TempFolder folder_;
};

// The failure notice's second line tells where the reasons went: the log of a
// folder that can keep it, or how to make such a folder.
inline void ExpectShown(const ProgramOutcome& outcome, const char* message) {
  const std::string& shown = outcome.standardOutput;
  if (message != kFailureNotice) {
    EXPECT_EQ(shown, message);
  } else {
    const std::string second = shown.substr(std::min(shown.size(), std::strlen(message)));
    EXPECT_EQ(shown.substr(0, std::strlen(message)), message);
    const std::regex whereToLook("(The reasons are in .*dropshelf\\.log|.* cannot be written; make a program "
                                 "folder of your own with: ranvik init FOLDER|The reasons went to standard error\\.)\n");
    EXPECT_TRUE(std::regex_match(second, whereToLook)) << shown;
  }
  EXPECT_EQ(outcome.exitStatus, 1);
}

// Waits for the patch and checks that it leads from the older records to the newer.
inline void ExpectPatch(const std::string& path, const std::vector<BuildRecord>& older,
                        const std::vector<BuildRecord>& newer) {
  ASSERT_TRUE(WaitForFile(path, kGeneratorPatience)) << path;
  ranvik::Patch patch;
  const ranvik::Status read = ranvik::ReadPatch(ReadFile(path), &patch);
  ASSERT_TRUE(read.ok()) << read.message();
  std::vector<ranvik::LocateResult> patched;
  const ranvik::Status applied = ranvik::ApplyPatch(patch, Views(older), &patched);
  ASSERT_TRUE(applied.ok()) << applied.message();
  EXPECT_EQ(Owned(patched), newer);
}

// A release run that a program folder makes fail before the list is in place:
// how the folder is prepared, and the step that Dropshelf reports.
struct FailingRun {
  const char* name;
  std::function<void(const ProgramFolder&)> setUp;
  const char* failedStep;
};

// Two releases, and the databases dropped onto the programs, kept apart from them.
class DropshelfTest : public ::testing::Test {
 protected:
  DropshelfTest()
      : january_(Release(1, 1)),
        february_(Release(2, 2)),
        januaryFile_(WriteDatabase(drops_.Child("january.dat"), january_)),
        februaryFile_(WriteDatabase(drops_.Child("february.dat"), february_)) {}

  // Drops the February release onto a program folder without Difforge that
  // `run` prepares. The run shows the failure notice, reports the failed step
  // and the system's reason in one line, and is undone: the folder is as before.
  void ExpectUndone(const FailingRun& run) const {
    ExpectUndone(run, [this](const ProgramFolder& programs) { return programs.Drop({februaryFile_}); });
  }

  // As above, with the drop made by `drop`.
  void ExpectUndone(const FailingRun& run, const std::function<ProgramOutcome(const ProgramFolder&)>& drop) const {
    ProgramFolder programs(false);
    run.setUp(programs);
    const FolderSnapshot before = programs.Contents();
    const ProgramOutcome outcome = drop(programs);
    ExpectShown(outcome, kFailureNotice);
    EXPECT_EQ(programs.Contents(), before) << run.name;
    EXPECT_EQ(outcome.standardError.find(run.failedStep), std::strlen("Dropshelf: ")) << outcome.standardError;
    EXPECT_EQ(outcome.standardError.find('\n'), outcome.standardError.size() - 1) << outcome.standardError;
  }

  TempFolder drops_;
  const std::vector<BuildRecord> january_;
  const std::vector<BuildRecord> february_;
  const std::string januaryFile_;
  const std::string februaryFile_;
};

}  // namespace ranvik_test

#endif  // RANVIK_TESTS_SUPPORT_DROPSHELF_FIXTURES_H_
