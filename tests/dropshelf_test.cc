// End-to-end runs of Dropshelf (and Difforge) copied side by side into a
// temporary program folder, the same on every platform.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "database/ranvik_reader.h"
#include "generator/full_copy.h"
#include "platform/digest.h"
#include "publisher/release_manifest.h"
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

// Checks the manifest against the archives of `versions`, oldest first: each
// is listed with its record count, size and SHA-256, and its full copy decodes
// to it byte for byte, by our decoder and, where the build found it, by xz.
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
    ranvik::RanvikReader reader(Wide(archivePath).c_str());
    std::string digest;
    ASSERT_TRUE(platform::Sha256OfFile(Wide(archivePath), &digest).ok());
    EXPECT_EQ(std::to_string(entry.version), versions[k]);
    EXPECT_EQ(entry.records, reader.GetInfo().recordCount);
    EXPECT_EQ(entry.size, archive.size());
    EXPECT_EQ(entry.sha256, digest);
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
    EXPECT_EQ(ListFolder(programs.Child("web")), (std::vector<std::string>{"full", "manifest.txt", "versions.txt"}));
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

TEST_F(DropshelfTest, EveryReleaseHasItsFullCopyInTheManifest) {
  ProgramFolder programs;
  const std::vector<std::vector<BuildRecord>> releases = {january_, february_, Release(3, 3), Release(4, 4)};
  const std::vector<std::string> versions = {"20260101", "20260202", "20260303", "20260404"};
  for (size_t k = 0; k < releases.size(); ++k) {
    SCOPED_TRACE(versions[k]);
    if (k == 3) {
      // A lost full copy of an earlier release comes back with the next one.
      ASSERT_TRUE(platform::RemoveFile(Wide(programs.Child("web/full/20260101.dat.lzma"))).ok());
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
            (std::vector<std::string>{"20260101.dat.lzma", "20260202.dat.lzma", "20260303.dat.lzma",
                                      "20260404.dat.lzma"}));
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
  EXPECT_EQ(ListFolder(programs.Child("web")),
            (std::vector<std::string>{"20260202", "full", "manifest.txt", "versions.txt"}));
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
