// End to end: ranvik release against Dropshelf, each on its own copy of the
// same program folder, and what the operator does around a release: its
// dry run and its wait, the withdrawal of the newest release, the web check
// of patches being made, and a program folder of the operator's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "format/program_folder.h"
#include "platform/file_lock.h"
#include "tests/support/dropshelf_fixtures.h"
#include "tests/support/json_value.h"
#include "tests/support/ranvik_fixtures.h"

namespace ranvik_test {
namespace {

// The exit statuses of ranvik release, one per message of Dropshelf.
constexpr int kReleased = 0;
constexpr int kFailed = 1;
constexpr int kDuplicate = 3;
constexpr int kRefused = 4;

JsonValue ParsedJson(const ProgramOutcome& outcome) {
  JsonValue json;
  std::string error;
  EXPECT_TRUE(ParseJson(outcome.standardOutput, &json, &error)) << error << ": " << outcome.standardOutput;
  return json;
}

// The patch folders' files once no generator works in them any more, so that
// two folders compare when both have made their patches.
void AwaitGenerators(const ProgramFolder& programs) {
  const ProgramOutcome waited = Ranvik({"web", "check", programs.path(), "--wait"});
  EXPECT_NE(waited.exitStatus, -1);
}

class ReleaseTest : public DropshelfTest {
 protected:
  std::string Database(const std::string& name, const std::vector<BuildRecord>& records) {
    return WriteDatabase(drops_.Child(name), records);
  }

  ProgramOutcome Release(const ProgramFolder& programs, const std::string& database,
                         const std::vector<std::string>& options = {}) const {
    std::vector<std::string> arguments = {"release", database, programs.path()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return Ranvik(arguments);
  }
};

// Each case of a release run, prepared alike in two program folders: a drop
// onto Dropshelf in one, ranvik release in the other. Each answer matches the
// other's, and the folders end the same.
TEST_F(ReleaseTest, MakesTheReleaseOfADropWithAnExitStatusForEachMessage) {
  const std::string notADatabase = drops_.Child("notes.txt");
  WriteFile(notADatabase, "no database at all");
  std::vector<BuildRecord> undated = january_;
  undated.back().area = "no date";
  const std::string undatedFile = Database("undated.dat", undated);
  const std::string marchFile = Database("march.dat", ranvik_test::Release(3, 3));
  const struct {
    const char* name;
    std::function<void(const ProgramFolder&)> setUp;
    std::string dropped;
    const char* message;
    int exitStatus;
    const char* outcome;
  } cases[] = {
      {"no database", [](const ProgramFolder&) {}, notADatabase, kDropPrompt, kRefused, "refused"},
      {"the first release, no versions.ini", [](const ProgramFolder&) {}, januaryFile_, kSuccessNotice, kReleased,
       "released"},
      {"the next release", [&](const ProgramFolder& p) { p.Released("20260101", january_); }, februaryFile_,
       kSuccessNotice, kReleased, "released"},
      {"the listed release again", [&](const ProgramFolder& p) { p.Released("20260101", january_); }, januaryFile_,
       kDuplicateNotice, kDuplicate, "duplicate"},
      {"an archived release no longer listed",
       [&](const ProgramFolder& p) {
         p.Released("20260202", february_);
         WriteDatabase(p.Child("dat/20260101.dat"), january_);
       },
       januaryFile_, kDuplicateNotice, kDuplicate, "duplicate"},
      {"an older release not yet archived", [&](const ProgramFolder& p) { p.Released("20260303", ranvik_test::Release(3, 3)); },
       februaryFile_, kSuccessNotice, kReleased, "released"},
      // No client takes version 0, so neither front end releases it.
      {"a release of version 0", [&](const ProgramFolder& p) { p.Released("20260101", january_); }, undatedFile,
       kFailureNotice, kFailed, "failed"},
      {"a listed line of value 0",
       [&](const ProgramFolder& p) {
         p.Released("20260101", january_);
         WriteFile(p.Child("versions.ini"), ListText("abc\r\n20260101\r\n"));
       },
       marchFile, kFailureNotice, kFailed, "failed"},
      {"a list that cannot be read",
       [&](const ProgramFolder& p) { p.CreateFolder("versions.ini"); }, marchFile, kFailureNotice, kFailed, "failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramFolder dropped;
    const ProgramFolder released;
    c.setUp(dropped);
    c.setUp(released);
    ExpectShown(dropped.Drop({c.dropped}), c.message);
    const ProgramOutcome outcome = Release(released, c.dropped, {"--json"});
    EXPECT_EQ(outcome.exitStatus, c.exitStatus) << outcome.standardError;
    const JsonValue json = ParsedJson(outcome);
    EXPECT_EQ(json["outcome"].string, c.outcome);
    EXPECT_EQ(json["web_check"].type, JsonValue::Type::kNull);
    AwaitGenerators(dropped);
    AwaitGenerators(released);
    EXPECT_EQ(released.Contents(), dropped.Contents());
  }
}

TEST_F(ReleaseTest, SaysWhatItDidInLinesAndTellsItsGeneratorsInJson) {
  ProgramFolder programs;
  programs.Released("20260101", january_);
  const ProgramOutcome released = Release(programs, februaryFile_);
  EXPECT_EQ(released.exitStatus, kReleased) << released.standardError;
  EXPECT_EQ(released.standardOutput,
            "released version 20260202\nmaking web/20260202/20260101-20260202.dif\n");
  const ProgramOutcome again = Release(programs, februaryFile_, {"--json"});
  EXPECT_EQ(again.exitStatus, kDuplicate);
  const JsonValue json = ParsedJson(again);
  EXPECT_EQ(json["version"].number, 20260202.0);
  EXPECT_TRUE(json["patches"].items.empty());
  // The log holds each run, whichever program made it.
  const std::vector<std::string> log = programs.LogLines();
  EXPECT_NE(std::find(log.begin(), log.end(), "ranvik release \"" + februaryFile_ + "\" version 20260202: released"),
            log.end());
}

// A dry run changes nothing and tells what the release would do; --wait
// returns once the patches are made, with the web check's verdict.
TEST_F(ReleaseTest, ADryRunChangesNothingAndAWaitEndsWithThePatchesChecked) {
  ProgramFolder programs;
  ASSERT_EQ(Release(programs, januaryFile_).exitStatus, kReleased);
  const FolderSnapshot before = programs.Contents();
  const ProgramOutcome dry = Release(programs, februaryFile_, {"--dry-run", "--json"});
  EXPECT_EQ(dry.exitStatus, kReleased) << dry.standardError;
  const JsonValue planned = ParsedJson(dry);
  EXPECT_TRUE(planned["dry_run"].boolean);
  ASSERT_EQ(planned["patches"].items.size(), 1u);
  EXPECT_EQ(planned["patches"].items[0].string, "web/20260202/20260101-20260202.dif");
  EXPECT_EQ(programs.Contents(), before);

  const ProgramOutcome waited = Release(programs, februaryFile_, {"--wait", "--json"});
  EXPECT_EQ(waited.exitStatus, kReleased) << waited.standardError << waited.standardOutput;
  const JsonValue json = ParsedJson(waited);
  EXPECT_TRUE(json["web_check"]["ok"].boolean) << waited.standardOutput;
  // Made when the command returned, not later.
  EXPECT_TRUE(FileExists(programs.Child("web/20260202/20260101-20260202.dif")));
}

// A withdrawal of the newest release leaves the folder as if it had never
// been dropped; any other is refused and changes nothing.
TEST_F(ReleaseTest, WithdrawsTheNewestReleaseAndRefusesEveryOther) {
  const std::string marchFile = Database("march.dat", ranvik_test::Release(3, 3));
  ProgramFolder twoReleases;
  ProgramFolder threeReleases;
  for (const ProgramFolder* programs : {&twoReleases, &threeReleases}) {
    ASSERT_EQ(Release(*programs, januaryFile_).exitStatus, kReleased);
    ASSERT_EQ(Release(*programs, februaryFile_, {"--wait"}).exitStatus, kReleased);
  }
  ASSERT_EQ(Release(threeReleases, marchFile, {"--wait"}).exitStatus, kReleased);

  const struct {
    const char* name;
    std::string version;
    std::function<void()> setUp;
    const char* reason;
  } refusals[] = {
      {"an older release", "20260202", [] {}, "only the newest release can be, and that is 20260303"},
      {"a version never released", "20270101", [] {}, "only the newest release can be"},
  };
  const FolderSnapshot before = threeReleases.Contents();
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.name);
    const ProgramOutcome refused = Ranvik({"web", "withdraw", c.version, threeReleases.path()});
    EXPECT_EQ(refused.exitStatus, kRefused);
    EXPECT_NE(refused.standardError.find(c.reason), std::string::npos) << refused.standardError;
    EXPECT_EQ(threeReleases.Contents(), before);
  }
  {
    // A patch into the release being made keeps it.
    platform::FileLock generator;
    threeReleases.CreateFolder("generator-slots");
    ASSERT_TRUE(platform::FileLock::TryAcquire(
                    Wide(threeReleases.Child("generator-slots/20260202-20260303.dif.lock")), &generator)
                    .ok());
    const ProgramOutcome refused = Ranvik({"web", "withdraw", "20260303", threeReleases.path()});
    EXPECT_EQ(refused.exitStatus, kRefused);
    EXPECT_NE(refused.standardError.find("is being made"), std::string::npos) << refused.standardError;
    EXPECT_EQ(threeReleases.Contents(), before);
  }

  const ProgramOutcome withdrawn = Ranvik({"web", "withdraw", "20260303", threeReleases.path()});
  EXPECT_EQ(withdrawn.exitStatus, 0) << withdrawn.standardError;
  EXPECT_EQ(withdrawn.standardOutput, "withdrew release 20260303: the list names release 20260202 again\n");
  EXPECT_EQ(threeReleases.Contents(), twoReleases.Contents());
  EXPECT_EQ(Ranvik({"web", "check", threeReleases.path()}).standardOutput, "ok: the web folder holds\n");
  // And so back to the first, which has nothing before it.
  EXPECT_EQ(Ranvik({"web", "withdraw", "20260202", threeReleases.path()}).exitStatus, 0);
  const ProgramOutcome first = Ranvik({"web", "withdraw", "20260101", threeReleases.path()});
  EXPECT_EQ(first.exitStatus, kRefused);
  EXPECT_NE(first.standardError.find("it is the first release"), std::string::npos) << first.standardError;
}

// The test stands in for a generator at work: it holds the pair's lock, and
// makes the patch (a copy of the real one) before it gives the lock back.
TEST_F(ReleaseTest, TheWebCheckTellsAPatchBeingMadeAndWaitsForItsGenerator) {
  ProgramFolder programs;
  ASSERT_EQ(Release(programs, januaryFile_).exitStatus, kReleased);
  ASSERT_EQ(Release(programs, februaryFile_, {"--wait"}).exitStatus, kReleased);
  const std::string patch = programs.Child("web/20260202/20260101-20260202.dif");
  const std::string made = ReadFile(patch);
  const size_t generatorRuns = programs.LogLines().size();
  const struct {
    const char* name;
    std::vector<std::string> options;
    const char* printed;  // the first line, after the patch's path
  } cases[] = {
      {"the check", {}, "being made: a generator of the patch from release 20260101 to release 20260202 is at work"},
      {"the check that waits", {"--wait"}, nullptr},
      {"the repair", {"--repair"}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(platform::RemoveFile(Wide(patch)).ok());
    auto generator = std::make_unique<platform::FileLock>();
    ASSERT_TRUE(platform::FileLock::TryAcquire(
                    Wide(programs.Child("generator-slots/20260101-20260202.dif.lock")), generator.get())
                    .ok());
    ASSERT_TRUE(generator->held());
    std::vector<std::string> arguments = {"web", "check", programs.path()};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    if (c.printed != nullptr) {
      const ProgramOutcome checked = Ranvik(arguments);
      EXPECT_EQ(checked.exitStatus, kFailed);
      EXPECT_EQ(checked.standardOutput.find(patch + ": " + c.printed), 0u) << checked.standardOutput;
      WriteFile(patch, made);
      continue;
    }
    ProgramOutcome checked;
    std::thread check([&] { checked = Ranvik(arguments); });
    // The check waits for the lock, so it sees the patch that the generator made.
    WriteFile(patch, made);
    generator.reset();
    check.join();
    EXPECT_EQ(checked.exitStatus, 0) << checked.standardOutput;
    EXPECT_NE(checked.standardOutput.find("ok: the web folder holds"), std::string::npos) << checked.standardOutput;
    // No second Difforge ran for the pair.
    EXPECT_EQ(programs.LogLines().size(), generatorRuns);
  }
}

// An older release dropped is legal, and the check warns of it.
TEST_F(ReleaseTest, TheWebCheckWarnsOfAnOlderReleaseListed) {
  ProgramFolder programs;
  ASSERT_EQ(Release(programs, februaryFile_).exitStatus, kReleased);
  ASSERT_EQ(Release(programs, januaryFile_, {"--wait"}).exitStatus, kReleased);
  const ProgramOutcome checked = Ranvik({"web", "check", programs.path(), "--json"});
  EXPECT_EQ(checked.exitStatus, 0) << checked.standardOutput;
  const JsonValue json = ParsedJson(checked);
  EXPECT_TRUE(json["ok"].boolean);
  ASSERT_EQ(json["findings"].items.size(), 1u);
  EXPECT_EQ(json["findings"].items[0]["kind"].string, "older_listed");
  EXPECT_FALSE(json["findings"].items[0]["problem"].boolean);
}

}  // namespace
}  // namespace ranvik_test
