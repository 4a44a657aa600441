// End-to-end runs of Dropshelf (and Difforge) copied side by side into a
// temporary program folder, the same on every platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "database/ranvik_reader.h"
#include "client/apply_patch.h"
#include "format/full_copy.h"
#include "format/records_digest.h"
#include "platform/digest.h"
#include "format/release_manifest.h"
#include "format/version_list.h"
#include "platform/file_lock.h"
#include "platform/shared_log.h"
#include "tests/support/dropshelf_fixtures.h"
#include "tests/support/refused_databases.h"
#include "tests/support/ranvik_fixtures.h"
#include "tests/support/text_forms.h"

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

// Checks the manifest against the archives of `versions`, oldest first: each
// is listed with its record count, size, SHA-256 and records digest; the last
// two have full copies, which decode to them byte for byte, by our decoder
// and, where the build found it, by xz; the others have none.
void ExpectFullReleases(const ProgramFolder& programs, const std::vector<std::string>& versions) {
  std::vector<ranvik::ManifestEntry> entries;
  const ranvik::Status status = ranvik::DecodeManifest(ReadFile(programs.Child("web/manifest.txt")), &entries);
  ASSERT_TRUE(status.ok()) << status.message();
  ASSERT_EQ(entries.size(), versions.size());
  for (size_t k = 0; k < versions.size(); ++k) {
    SCOPED_TRACE(versions[k]);
    const ranvik::ManifestEntry& entry = entries[k];
    const std::string archivePath = programs.Child("dat/" + versions[k] + ".dat");
    const std::string archive = ReadFile(archivePath);
    const auto reader = ranvik_test::OpenReader(archivePath);
    ASSERT_NE(reader, nullptr);
    std::string digest;
    ASSERT_TRUE(platform::Sha256OfFile(Wide(archivePath), &digest).ok());
    EXPECT_EQ(std::to_string(entry.version), versions[k]);
    EXPECT_EQ(entry.records, reader->GetInfo().recordCount);
    EXPECT_EQ(entry.size, archive.size());
    EXPECT_EQ(entry.sha256, digest);
    ASSERT_TRUE(ranvik::DigestOfRecords(ranvik::RecordList(*reader), &digest).ok());
    EXPECT_EQ(entry.recordsSha256, digest);
    if (k + 2 < versions.size()) {
      EXPECT_EQ(entry.fullPath, "");
      EXPECT_FALSE(FileExists(programs.Child("web/full/" + versions[k] + ".dat.lzma")));
      continue;
    }
    const std::string fullCopyPath = programs.Child("web/" + entry.fullPath);
    const std::string fullCopy = ReadFile(fullCopyPath);
    EXPECT_EQ(entry.fullSize, fullCopy.size());
    std::string decoded;
    EXPECT_TRUE(ranvik::DecodeFullCopy(fullCopy, &decoded).ok());
    EXPECT_TRUE(decoded == archive);
#ifdef XZ_PATH
    const ProgramOutcome xz = RunProgram(XZ_PATH, {"--format=lzma", "--decompress", "--stdout", fullCopyPath});
    EXPECT_EQ(xz.exitStatus, 0) << xz.standardError;
    EXPECT_TRUE(xz.standardOutput == archive) << "xz decodes " << xz.standardOutput.size() << " bytes";
#endif
  }
}

// On Windows the box is the real one, closed with OK by the test's runner: its
// GBK text arrives as Chinese under code page 936, and OK gives exit status 1.
// The run touches nothing but the log.
TEST_F(DropshelfTest, AsksForADatabaseAndTouchesNothing) {
  ProgramFolder programs;
  const std::string text = drops_.Child("not a database 提示.dat");
  WriteFile(text, "no database at all");
  // Every path is told why it was refused, beside the prompt: also one that
  // cannot be read at all, as one longer than the system allows.
  const struct {
    std::vector<std::string> arguments;
  } commandLines[] = {{{}},
                      {{text}},
                      {{drops_.Child("missing.dat")}},
                      {{drops_.Child("")}},
                      {{drops_.Child(std::string(300, 'l') + ".dat")}}};
  for (const auto& c : commandLines) {
    SCOPED_TRACE(c.arguments.empty() ? "no argument" : c.arguments[0]);
    const ProgramOutcome outcome = programs.Drop(c.arguments);
    ExpectShown(outcome, kDropPrompt);
    EXPECT_EQ(ListFolder(programs.path()), (std::vector<std::string>{ProgramFileName("Difforge"),
                                                                     ProgramFileName("Dropshelf"), "dropshelf.log"}));
    std::string logged = "Dropshelf" + (c.arguments.empty() ? "" : " \"" + c.arguments[0] + "\"") +
                         ": refused, no database";
    if (!c.arguments.empty()) logged += ": cannot open " + c.arguments[0] + ": ";
    const std::vector<std::string> log = programs.LogLines();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().rfind(logged, 0), 0u) << log.back();
    EXPECT_EQ(log.back().size() > logged.size(), !c.arguments.empty()) << log.back();
    EXPECT_EQ(outcome.standardError.empty(), c.arguments.empty()) << outcome.standardError;
  }
}

// The drop prompt stays the drop prompt; the log says why the file was refused,
// in the words of the open.
TEST_F(DropshelfTest, LogsTheCauseOfEveryRefusedDatabase) {
  ProgramFolder programs;
  for (const RefusedDatabase& refused : RefusedDatabases(drops_)) {
    SCOPED_TRACE(refused.name);
    ExpectShown(programs.Drop({refused.path}), kDropPrompt);
    EXPECT_EQ(programs.LogLines().back(), "Dropshelf \"" + refused.path + "\": refused, no database: cannot open " +
                                              refused.path + ": " + refused.reason);
  }
  EXPECT_FALSE(FileExists(programs.Child("dat")));
  if (UnreadableFileLeftOut()) GTEST_SKIP() << "permissions do not stop the superuser's reads";
}

TEST_F(DropshelfTest, FirstReleaseArchivesAndPublishesTheList) {
  ProgramFolder programs;
  const ProgramOutcome outcome = programs.Drop({januaryFile_, "ignored"});
  ExpectShown(outcome, kSuccessNotice);
  EXPECT_EQ(outcome.standardError, "");
  EXPECT_EQ(ReadFile(programs.Child("dat/20260101.dat")), ReadFile(januaryFile_));
  EXPECT_EQ(ReadFile(programs.Child("versions.ini")), ListText("20260101\r\n"));
  EXPECT_EQ(ReadFile(programs.Child("web/versions.txt")), ListText("20260101\r\n"));
  // No version was listed, so no generator has been started.
  EXPECT_EQ(ListFolder(programs.Child("web")), (std::vector<std::string>{"full", "manifest.txt", "versions.txt"}));
  EXPECT_EQ(ListFolder(programs.Child("dat")), std::vector<std::string>{"20260101.dat"});
}

// A valid database whose version record holds no date has version 0, which
// no client takes: releasing it would give every client a list it refuses.
TEST_F(DropshelfTest, RefusesADatabaseOfVersion0WithTheReasonInTheLog) {
  std::vector<BuildRecord> undated = january_;
  undated.back().area = "no date";
  const std::string file = WriteDatabase(drops_.Child("undated.dat"), undated);
  for (const bool released : {false, true}) {
    SCOPED_TRACE(released ? "after a release" : "as the first release");
    ProgramFolder programs;
    if (released) programs.Released("20260101", january_);
    const FolderSnapshot before = programs.Contents();
    const ProgramOutcome outcome = programs.Drop({file});
    ExpectShown(outcome, kFailureNotice);
    const std::string reason =
        "cannot release " + file + ": version 0: its version record holds no date, and no client takes version 0";
    EXPECT_EQ(outcome.standardError, "Dropshelf: " + reason + kErrorLineEnd);
    EXPECT_EQ(programs.LogLines(), std::vector<std::string>{"Dropshelf \"" + file + "\" version 0: failed: " + reason});
    EXPECT_EQ(programs.Contents(), before);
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

TEST_F(DropshelfTest, EveryReleaseHasItsFullCopyInTheManifest) {
  ProgramFolder programs;
  const std::vector<std::vector<BuildRecord>> releases = {january_, february_, Release(3, 3), Release(4, 4)};
  const std::vector<std::string> versions = {"20260101", "20260202", "20260303", "20260404"};
  for (size_t k = 0; k < releases.size(); ++k) {
    SCOPED_TRACE(versions[k]);
    if (k == 3) {
      // A lost full copy of the release before the new one comes back with it.
      ASSERT_TRUE(platform::RemoveFile(Wide(programs.Child("web/full/20260303.dat.lzma"))).ok());
    }
    const ProgramOutcome outcome = programs.Drop({WriteDatabase(drops_.Child(versions[k] + ".dat"), releases[k])});
    ExpectShown(outcome, kSuccessNotice);
    EXPECT_EQ(outcome.standardError, "");
    ExpectFullReleases(programs, std::vector<std::string>(versions.begin(), versions.begin() + k + 1));
    if (k > 0) {
      ExpectPatch(programs.Child("web/" + versions[k] + "/" + versions[k - 1] + "-" + versions[k] + ".dif"),
                  releases[k - 1], releases[k]);
    }
  }
  EXPECT_EQ(ListFolder(programs.Child("web/full")),
            (std::vector<std::string>{"20260303.dat.lzma", "20260404.dat.lzma"}));
}

TEST_F(DropshelfTest, KeepsTheReleaseWhenItsFullCopyOrManifestCannotBeMade) {
  const struct {
    const char* name;
    std::function<void(const ProgramFolder&)> setUp;
    const char* failedPath;  // relative to the program folder
  } cases[] = {
      {"a file where the full copies belong",
       [](const ProgramFolder& programs) {
         programs.CreateFolder("web");
         WriteFile(programs.Child("web/full"), "a file where the folder belongs");
       },
       "web/full"},
      {"a folder where the manifest belongs",
       [](const ProgramFolder& programs) {
         programs.CreateFolder("web");
         programs.CreateFolder("web/manifest.txt");
       },
       "web/manifest.txt"},
      {"an archive that is no database",
       [](const ProgramFolder& programs) {
         programs.CreateFolder("dat");
         WriteFile(programs.Child("dat/20251231.dat"), "damaged beyond repair");
       },
       "dat/20251231.dat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFolder programs(false);
    c.setUp(programs);
    const ProgramOutcome outcome = programs.Drop({januaryFile_});
    ExpectShown(outcome, kFailureNotice);
    EXPECT_EQ(outcome.standardError.find("Dropshelf: cannot publish the full releases: " +
                                         programs.Child(c.failedPath) + ": "),
              0u)
        << outcome.standardError;
    EXPECT_EQ(outcome.standardError.find('\n'), outcome.standardError.size() - 1) << outcome.standardError;
    // The release itself stands, and no manifest lists it.
    EXPECT_EQ(ReadFile(programs.Child("dat/20260101.dat")), ReadFile(januaryFile_));
    EXPECT_EQ(ReadFile(programs.Child("web/versions.txt")), ListText("20260101\r\n"));
    EXPECT_FALSE(FileExists(programs.Child("web/manifest.txt")) && !IsFolder(programs.Child("web/manifest.txt")));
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
    ASSERT_EQ(ListFolder(programs.Child("web")), (std::vector<std::string>{distantText, "full", "manifest.txt", "versions.txt"}));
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
  EXPECT_EQ(ListFolder(programs.Child("web")), (std::vector<std::string>{"20260202", "full", "manifest.txt", "versions.txt"}));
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
  EXPECT_EQ(ListFolder(programs.Child("web")), (std::vector<std::string>{"20260202", "full", "manifest.txt", "versions.txt"}));
}

// Each run appends one line to the log in the program folder, and each
// generator that a run starts its own: what was dropped, its version, the
// outcome and the reason of every failed step.
TEST_F(DropshelfTest, LogsEveryRunAndEveryGeneratorInOneLine) {
  ProgramFolder programs;
  const std::string text = drops_.Child("notes.txt");
  WriteFile(text, "no database at all");
  ExpectShown(programs.Drop({text}), kDropPrompt);
  ExpectShown(programs.Drop({januaryFile_}), kSuccessNotice);
  ExpectShown(programs.Drop({januaryFile_}), kDuplicateNotice);
  ExpectShown(programs.Drop({februaryFile_}), kSuccessNotice);
  const std::string generated = "Difforge \"" + programs.Child("dat/20260202.dat") + "\" \"" +
                                programs.Child("dat/20260101.dat") + "\": patch written";
  ExpectPatch(programs.Child("web/20260202/20260101-20260202.dif"), january_, february_);
  // The generator logs right after its patch is in place.
  ASSERT_TRUE(WaitUntil([&] { return programs.LogLines().size() == 5; }, kGeneratorPatience));
  ASSERT_TRUE(platform::RemoveFile(Wide(programs.Program("Difforge"))).ok());
  const std::string marchFile = WriteDatabase(drops_.Child("march.dat"), Release(3, 3));
  ExpectShown(programs.Drop({marchFile}), kFailureNotice);

  std::vector<std::string> lines = programs.LogLines();
  ASSERT_EQ(lines.size(), 6u);
  const std::string cannotStart = "Dropshelf \"" + marchFile + "\" version 20260303: failed: cannot start " +
                                  programs.Program("Difforge") + ": ";
  EXPECT_EQ(lines[5].rfind(cannotStart, 0), 0u) << lines[5];
  lines.pop_back();
  // The generator runs on after Dropshelf has logged its run, or before.
  const std::string released = "Dropshelf \"" + februaryFile_ + "\" version 20260202: released";
  if (lines[3] == generated) std::swap(lines[3], lines[4]);
  EXPECT_EQ(lines, (std::vector<std::string>{"Dropshelf \"" + text + "\": refused, no database: cannot open " + text +
                                                 ": not a database: its index length (the last index offset "
                                                 "1650553953 less the first 1679847278, modulo 2^32) is not a "
                                                 "multiple of 7",
                                             "Dropshelf \"" + januaryFile_ + "\" version 20260101: released",
                                             "Dropshelf \"" + januaryFile_ +
                                                 "\" version 20260101: refused, already released",
                                             released, generated}));
}

// The generators of a release take turns, at most one per processor: each
// works only while it holds one of that many lock files, and the others wait
// without a patch until one is given back. Here the test holds every turn
// but one, so the generators patch one after another.
TEST_F(DropshelfTest, GeneratorsTakeTurnsAtMostOnePerProcessor) {
  const unsigned turns = std::max(1u, std::thread::hardware_concurrency());
  ProgramFolder programs;
  std::vector<std::vector<BuildRecord>> listed;
  std::string lines;
  programs.CreateFolder("dat");
  for (int day = 1; day <= 4; ++day) {
    listed.push_back(Release(1, day));
    WriteDatabase(programs.Child("dat/2026010" + std::to_string(day) + ".dat"), listed.back());
    lines += "2026010" + std::to_string(day) + "\r\n";
  }
  WriteFile(programs.Child("versions.ini"), ListText(lines));
  programs.CreateFolder("generator-slots");
  std::vector<platform::FileLock> held(turns);
  std::set<std::string> slots;
  for (unsigned k = 0; k < turns; ++k) {
    slots.insert("slot-" + std::to_string(k));
    const std::string slot = programs.Child("generator-slots/slot-" + std::to_string(k));
    ASSERT_TRUE(platform::FileLock::TryAcquire(Wide(slot), &held[k]).ok());
    ASSERT_TRUE(held[k].held()) << slot;
  }

  ExpectShown(programs.Drop({februaryFile_}), kSuccessNotice);
  // The generators are running (each started once its program was loaded) and
  // wait without having read anything: the archives that replace the listed
  // ones now, while every turn is held, are the ones that the patches lead from.
  for (int day = 1; day <= 4; ++day) {
    listed[day - 1][2].country = "Replaced while every turn was held";
    const std::string replacement = WriteDatabase(drops_.Child("replacement.dat"), listed[day - 1]);
    std::filesystem::rename(std::filesystem::u8path(replacement),
                            std::filesystem::u8path(programs.Child("dat/2026010" + std::to_string(day) + ".dat")));
  }
  EXPECT_EQ(ListFolder(programs.Child("web/20260202")), std::vector<std::string>{});
  held.pop_back();
  for (int day = 1; day <= 4; ++day) {
    ExpectPatch(programs.Child("web/20260202/2026010" + std::to_string(day) + "-20260202.dif"), listed[day - 1],
                february_);
  }
  // Beside the turns, the lock that each generator held for its pair of versions.
  for (int day = 1; day <= 4; ++day) slots.insert("2026010" + std::to_string(day) + "-20260202.dif.lock");
  const std::vector<std::string> slotFiles = ListFolder(programs.Child("generator-slots"));
  EXPECT_EQ(std::set<std::string>(slotFiles.begin(), slotFiles.end()), slots);
}

// Past its size the log starts anew and keeps the full one as dropshelf.log.1,
// also when runs at once find it full: each of their lines is whole, and the
// full log is moved aside once.
TEST_F(DropshelfTest, AFullLogIsKeptAsTheOldOneAndANewOneStarted) {
  ProgramFolder programs;
  WriteFile(programs.Child("dropshelf.log.1"), "the log kept before\n");
  std::string full;
  while (full.size() < platform::kLogRotationSize) full += "2026-01-01T00:00:00Z an earlier line\n";
  WriteFile(programs.Child("dropshelf.log"), full);
  std::vector<std::thread> runs;
  for (int k = 0; k < 8; ++k) {
    runs.emplace_back([&programs] { ExpectShown(programs.Drop({}), kDropPrompt); });
  }
  for (std::thread& run : runs) run.join();
  EXPECT_EQ(ReadFile(programs.Child("dropshelf.log.1")), full);
  EXPECT_EQ(programs.LogLines(), std::vector<std::string>(8, "Dropshelf: refused, no database"));
}

// A list saved as Windows saves text files, its section twice: both copies
// are read, and the list is written back once, in the file's own form, and
// published byte for byte.
TEST_F(DropshelfTest, ReadsAndWritesTheListInTheFormItWasSavedIn) {
  const std::vector<BuildRecord> mid = Release(1, 15);
  for (const TextForm form : kMarkedForms) {
    SCOPED_TRACE(NameOf(form));
    ProgramFolder programs;
    programs.Released("20260101", january_);
    WriteDatabase(programs.Child("dat/20260115.dat"), mid);
    WriteFile(programs.Child("versions.ini"),
              Saved("[versions]\r\n20260101\r\n[其他]\r\n提示=1\r\n[versions]\r\n20260115\r\n", form));
    const ProgramOutcome outcome = programs.Drop({februaryFile_});
    ExpectShown(outcome, kSuccessNotice);
    EXPECT_EQ(outcome.standardError, "");
    EXPECT_EQ(ReadFile(programs.Child("versions.ini")),
              Saved("[versions]\r\n20260202\r\n[其他]\r\n提示=1\r\n", form));
    EXPECT_EQ(ReadFile(programs.Child("web/versions.txt")), ReadFile(programs.Child("versions.ini")));
    ExpectPatch(programs.Child("web/20260202/20260101-20260202.dif"), january_, february_);
    ExpectPatch(programs.Child("web/20260202/20260115-20260202.dif"), mid, february_);
  }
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
      {"a folder where versions.txt must be written, after a release with its full copy",
       [&](const ProgramFolder& programs) {
         ExpectShown(programs.Drop({januaryFile_}), kSuccessNotice);
         platform::RemoveFile(Wide(programs.Child("web/versions.txt")));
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
      {"a list of LF line ends that the rewrite with CRLF would take past the bound",
       [](const ProgramFolder& programs) {
         const std::string list = "[versions]\n20260101\n";
         const std::string other = "[other]\n;" + std::string(ranvik::kListFileLimit - 1 - list.size() - 10, 'o') + "\n";
         WriteFile(programs.Child("versions.ini"), other + list);
         ASSERT_EQ(ReadFile(programs.Child("versions.ini")).size(), ranvik::kListFileLimit - 1);
         programs.CreateFolder("dat");
         WriteDatabase(programs.Child("dat/20260101.dat"), Release(1, 1));
       },
       "cannot replace"},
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

// The journal that a run stopped halfway leaves: it was releasing `version`,
// archived as the bytes `archive`, onto a list of the lines `listed`.
std::string Journal(const std::string& version, const std::string& archive, const std::vector<std::string>& listed) {
  std::string digest;
  EXPECT_TRUE(platform::Sha256OfBytes(archive, &digest).ok());
  std::string text = "ranvik release journal\nversion " + version + "\narchive " + std::to_string(archive.size()) + " " +
                     digest + "\n";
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
    WriteFile(programs.Child("release.journal"),
              Journal("20260202", ReadFile(programs.Child("dat/20260202.dat")), {"20260101"}));
    LeaveTemporaryFiles(programs);
    // A generator at work holds its temporary file, which must stay.
    const std::string working = programs.Child("web/20260202/" + TemporaryNameOf("20260303-20260202.dif"));
    platform::FileLock writer;
    ASSERT_TRUE(platform::FileLock::Acquire(Wide(working), 0, &writer).ok());

    const ProgramOutcome outcome = programs.Drop({februaryFile_});
    ExpectShown(outcome, c.message);
    EXPECT_EQ(outcome.standardError, "");
    EXPECT_EQ(ReadFile(programs.Child("dat/20260202.dat")), ReadFile(februaryFile_));
    EXPECT_EQ(ReadFile(programs.Child("versions.ini")), ListText("20260202\r\n"));
    EXPECT_EQ(ReadFile(programs.Child("web/versions.txt")), ListText("20260202\r\n"));
    ExpectPatch(programs.Child("web/20260202/20260101-20260202.dif"), january_, february_);
    EXPECT_EQ(ListFolder(programs.path()),
              (std::vector<std::string>{ProgramFileName("Difforge"), ProgramFileName("Dropshelf"), "dat",
                                        "dropshelf.log", "generator-slots", "release.lock", "versions.ini", "web"}));
    EXPECT_EQ(ListFolder(programs.Child("dat")), (std::vector<std::string>{"20260101.dat", "20260202.dat"}));
    EXPECT_EQ(ListFolder(programs.Child("web")),
              (std::vector<std::string>{"20260202", "full", "manifest.txt", "versions.txt"}));
    EXPECT_EQ(ListFolder(programs.Child("web/20260202")),
              (std::vector<std::string>{"20260101-20260202.dif", TemporaryNameOf("20260303-20260202.dif")}));
  }
}

// An archive is removed only when the journal proves that the stopped run
// made it. A forged or damaged journal deleted dat/20260101.dat, an archived
// release that the list no longer names, and the drop showed success.
TEST_F(DropshelfTest, AJournalThatDoesNotProveItsArchiveStopsTheRunAndRemovesNothing) {
  const std::string journal = "ranvik release journal\nversion 20260101\n";
  const std::string notWritten = ": not a release journal as this program writes it";
  const std::string januaryBytes = BuildBytes(january_);
  const std::string notRecorded = ": not the archive that the stopped release recorded in its journal";
  const struct {
    const char* name;
    std::string journal;
    const char* step;
    const char* file;
    std::string reason;
  } cases[] = {
      {"a journal of the version alone", journal, "recover ", "release.journal", notWritten},
      {"a journal that this program did not write", Journal("20260101x", januaryBytes, {}), "recover ",
       "release.journal", notWritten},
      {"a journal of another archive's size and digest", Journal("20260101", ReadFile(februaryFile_), {}), "undo ",
       "dat/20260101.dat", notRecorded},
      {"a journal of an archive one byte longer", Journal("20260101", januaryBytes + "x", {}), "undo ",
       "dat/20260101.dat", notRecorded},
  };
  const std::string march = WriteDatabase(drops_.Child("march.dat"), Release(3, 3));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFolder programs(false);
    programs.Released("20260202", february_);
    WriteDatabase(programs.Child("dat/20260101.dat"), january_);
    WriteFile(programs.Child("release.journal"), c.journal);
    const FolderSnapshot before = programs.Contents();
    const std::string reason = c.step + programs.Child(c.file) + c.reason;
    for (const std::string& drop : {march, januaryFile_}) {
      const ProgramOutcome outcome = programs.Drop({drop});
      ExpectShown(outcome, kFailureNotice);
      EXPECT_EQ(outcome.standardError.find("Dropshelf: cannot " + reason), 0u) << outcome.standardError;
      EXPECT_EQ(programs.Contents(), before);
    }
    const ProgramOutcome check = Ranvik({"web", "check", programs.path()});
    EXPECT_EQ(check.exitStatus, 1);
    EXPECT_NE(check.standardOutput.find(programs.Child("release.journal") + ": a release"), std::string::npos)
        << check.standardOutput;
    const ProgramOutcome repair = Ranvik({"web", "check", "--repair", "--json", programs.path()});
    EXPECT_EQ(repair.exitStatus, 1) << repair.standardOutput;
    EXPECT_EQ(repair.standardOutput.find("{\"ok\":false,"), 0u) << repair.standardOutput;
    EXPECT_NE(repair.standardOutput.find("\"kind\":\"journal\""), std::string::npos) << repair.standardOutput;
    EXPECT_EQ(programs.Contents(), before);
    EXPECT_EQ(ReadFile(programs.Child("dat/20260101.dat")), januaryBytes);
  }
}

// A run waits for the one before it, but not for ever.
TEST_F(DropshelfTest, ARunThatCannotTakeItsTurnShowsTheFailure) {
  ProgramFolder programs(false);
  programs.Released("20260101", january_);
  const FolderSnapshot before = programs.Contents();
  platform::FileLock earlierRun;
  ASSERT_TRUE(platform::FileLock::Acquire(Wide(programs.Child("release.lock")), 0, &earlierRun).ok());
  const ProgramOutcome outcome = programs.Drop({februaryFile_});
  ExpectShown(outcome, kFailureNotice);
  EXPECT_EQ(outcome.standardError, "Dropshelf: cannot lock " + programs.Child("release.lock") +
                                       ": still locked by another process after 30 seconds" + kErrorLineEnd);
  EXPECT_EQ(programs.Contents(), before);
}

}  // namespace
}  // namespace ranvik_test
