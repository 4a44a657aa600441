// End to end: ranvik web check and its repair, on program folders that the
// real Dropshelf and Difforge filled release by release.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "format/full_copy.h"
#include "platform/digest.h"
#include "platform/file_lock.h"
#include "tests/support/dropshelf_fixtures.h"
#include "tests/support/json_value.h"
#include "tests/support/ranvik_fixtures.h"

namespace ranvik_test {
namespace {

// Paths reach the output, the JSON strings and Difforge's arguments whole.
#ifdef _WIN32
const char kFolderName[] = "程序 文件夹 'a;b' %c%";
#else
const char kFolderName[] = "程序 文件夹 'a;b' \"c\" \\d";
#endif

const std::vector<std::string> kVersions = {"20260101", "20260202", "20260303", "20260404"};
const char kHolds[] = "ok: the web folder holds\n";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t begin = 0; begin < text.size();) {
    const size_t end = text.find('\n', begin);
    lines.push_back(text.substr(begin, end - begin));
    begin = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// `records` laid out otherwise than our builder does: every record holds its
// own texts inline, with no redirect. It reads as the same records.
std::string InlineLayout(const std::vector<BuildRecord>& records) {
  std::string bytes(8, '\0');
  std::vector<uint32_t> offsets;
  for (const BuildRecord& record : records) {
    offsets.push_back(static_cast<uint32_t>(bytes.size()));
    bytes.append(4, '\0');
    SetLE32(&bytes, bytes.size() - 4, record.endIP);
    bytes += record.country + '\0' + record.area + '\0';
  }
  const uint32_t firstEntry = static_cast<uint32_t>(bytes.size());
  for (size_t k = 0; k < records.size(); ++k) {
    bytes.append(7, '\0');
    SetLE32(&bytes, bytes.size() - 7, records[k].startIP);
    SetLE24(&bytes, bytes.size() - 3, offsets[k]);
  }
  SetLE32(&bytes, 0, firstEntry);
  SetLE32(&bytes, 4, static_cast<uint32_t>(bytes.size() - 7));
  return bytes;
}

class WebCheckTest : public ::testing::Test {
 protected:
  // Drops each database in turn and waits for the patch from the one before.
  void DropInTurn(const std::vector<std::string>& databaseBytes) {
    for (size_t k = 0; k < databaseBytes.size(); ++k) {
      SCOPED_TRACE(kVersions[k]);
      const std::string file = drops_.Child(kVersions[k] + ".dat");
      WriteFile(file, databaseBytes[k]);
      ExpectShown(programs_.Drop({file}), kSuccessNotice);
      if (k > 0) {
        ASSERT_TRUE(WaitForFile(programs_.Child(Patch(k)), kGeneratorPatience)) << Patch(k);
      }
    }
  }

  // The patch from release k - 1 to release k, below the program folder.
  static std::string Patch(size_t k) {
    return "web/" + kVersions[k] + "/" + kVersions[k - 1] + "-" + kVersions[k] + ".dif";
  }

  // Runs ranvik web check on the program folder, named by its full path, or
  // by a relative one from the folder itself when `folder` is given.
  ProgramOutcome Check(const std::vector<std::string>& options = {}, const std::string& folder = "") const {
    std::vector<std::string> arguments = {"web", "check", folder.empty() ? programs_.path() : folder};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return Ranvik(arguments, folder.empty() ? "" : programs_.path());
  }

  JsonValue CheckJson(const std::vector<std::string>& options, int exitStatus, const std::string& folder = "") const {
    std::vector<std::string> withJson = options;
    withJson.push_back("--json");
    const ProgramOutcome outcome = Check(withJson, folder);
    EXPECT_EQ(outcome.exitStatus, exitStatus) << outcome.standardOutput;
    JsonValue json;
    std::string error;
    EXPECT_TRUE(ParseJson(outcome.standardOutput, &json, &error)) << error << ": " << outcome.standardOutput;
    EXPECT_EQ(json["ok"].boolean, exitStatus == 0);
    return json;
  }

  TempFolder drops_;
  ProgramFolder programs_{true, kFolderName};
};

TEST_F(WebCheckTest, FourReleasesHoldAndEachDamageIsNamedAndRepaired) {
  DropInTurn({BuildBytes(Release(1, 1)), BuildBytes(Release(2, 2)), BuildBytes(Release(3, 3)),
              BuildBytes(Release(4, 4))});
  const ProgramOutcome first = Check();
  EXPECT_EQ(first.exitStatus, 0) << first.standardOutput;
  EXPECT_EQ(first.standardOutput, kHolds);
  EXPECT_TRUE(CheckJson({}, 0)["findings"].items.empty());

  const auto flipByte = [this](const std::string& name, size_t fromEnd) {
    std::string bytes = ReadFile(programs_.Child(name));
    bytes[bytes.size() - fromEnd] ^= 0x20;
    WriteFile(programs_.Child(name), bytes);
  };
  // The release before the newest has a full copy too, for clients that read
  // the list just before the newest came; older ones have none.
  const std::string fullCopy = "web/full/" + kVersions[2] + ".dat.lzma";
  const std::string oldFullCopy = "web/full/" + kVersions[0] + ".dat.lzma";
  const std::string halfMade = Patch(3) + ".tmpAb12Cd";
  const struct {
    const char* name;
    std::function<void()> damage;
    std::string named;  // below the program folder
    const char* kind;
  } cases[] = {
      {"a byte of a patch's stream", [&] { flipByte(Patch(1), 20); }, Patch(1), "patch"},
      {"a patch deleted", [&] { ASSERT_TRUE(platform::RemoveFile(Wide(programs_.Child(Patch(2)))).ok()); },
       Patch(2), "missing_patch"},
      {"a byte of a full copy", [&] { flipByte(fullCopy, 30); }, fullCopy, "full_copy"},
      {"a full copy of other contents",
       [&] {
         // Another country in one record, of the same length, so that only the contents differ: the
         // first letter in its place whose full copy keeps the size, too.
         std::string database = ReadFile(programs_.Child("dat/" + kVersions[2] + ".dat"));
         const size_t at = database.find("Release ");
         ASSERT_NE(at, std::string::npos);
         const size_t size = ReadFile(programs_.Child(fullCopy)).size();
         std::string other;
         for (const char letter : std::string("rSTUVW")) {
           database[at] = letter;
           ASSERT_TRUE(ranvik::EncodeFullCopy(database, &other).ok());
           if (other.size() == size) break;
         }
         ASSERT_EQ(other.size(), size);
         WriteFile(programs_.Child(fullCopy), other);
       },
       fullCopy, "full_copy"},
      {"a full copy of an older release", [&] { WriteFile(programs_.Child(oldFullCopy), "an old full copy"); },
       oldFullCopy, "full_copy"},
      {"the patch of another pair under its name",
       [&] { WriteFile(programs_.Child(Patch(1)), ReadFile(programs_.Child(Patch(2)))); }, Patch(1), "patch"},
      {"a patch left half-made",
       [&] {
         WriteFile(programs_.Child(halfMade), ReadFile(programs_.Child(Patch(3))).substr(0, 50));
         ASSERT_TRUE(platform::RemoveFile(Wide(programs_.Child(Patch(3)))).ok());
       },
       halfMade, "patch_in_progress"},
      {"a SHA-256 of the manifest",
       [&] {
         std::string digest;
         ASSERT_TRUE(platform::Sha256OfFile(Wide(programs_.Child("dat/" + kVersions[2] + ".dat")), &digest).ok());
         std::string manifest = ReadFile(programs_.Child("web/manifest.txt"));
         const size_t at = manifest.find(digest);
         ASSERT_NE(at, std::string::npos);
         manifest[at] = digest[0] == '0' ? '1' : '0';
         WriteFile(programs_.Child("web/manifest.txt"), manifest);
       },
       "web/manifest.txt", "manifest"},
      {"a records digest of the manifest",
       [&] {
         std::string manifest = ReadFile(programs_.Child("web/manifest.txt"));
         const size_t line = manifest.find("\n" + kVersions[1] + " ") + 1;
         size_t at = line;
         for (int field = 0; field < 4; ++field) at = manifest.find(' ', at) + 1;
         manifest[at] = manifest[at] == '0' ? '1' : '0';
         WriteFile(programs_.Child("web/manifest.txt"), manifest);
       },
       "web/manifest.txt", "manifest"},
      {"a release left out of the manifest",
       [&] {
         const std::string manifest = ReadFile(programs_.Child("web/manifest.txt"));
         WriteFile(programs_.Child("web/manifest.txt"), manifest.substr(0, manifest.rfind('\n', manifest.size() - 2) + 1));
       },
       "web/manifest.txt", "manifest"},
      {"the published list left behind", [&] { WriteFile(programs_.Child("web/versions.txt"), ListText("20260303\r\n")); },
       "web/versions.txt", "version_list"},
  };
  const FolderSnapshot whole = programs_.Contents();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.damage();
    const std::string named = programs_.Child(c.named);
    const ProgramOutcome damaged = Check();
    EXPECT_EQ(damaged.exitStatus, 1);
    const std::vector<std::string> lines = Lines(damaged.standardOutput);
    ASSERT_EQ(lines.size(), 2u) << damaged.standardOutput;
    EXPECT_EQ(lines[0].find(named + ": "), 0u) << lines[0];
    EXPECT_EQ(lines[1], "1 problem");

    const JsonValue json = CheckJson({}, 1);
    ASSERT_EQ(json["findings"].items.size(), 1u);
    const JsonValue& finding = json["findings"].items[0];
    EXPECT_EQ(finding["kind"].string, c.kind);
    EXPECT_EQ(finding["path"].string, named);
    EXPECT_TRUE(finding["problem"].boolean);
    EXPECT_EQ(lines[0], named + ": " + finding["message"].string);

    const ProgramOutcome repaired = Check({"--repair"});
    EXPECT_EQ(repaired.exitStatus, 0) << repaired.standardOutput;
    EXPECT_EQ(Lines(repaired.standardOutput).back() + "\n", kHolds) << repaired.standardOutput;
    EXPECT_NE(repaired.standardOutput.find("repaired: "), std::string::npos) << repaired.standardOutput;
    EXPECT_EQ(repaired.standardOutput.find("not repaired"), std::string::npos) << repaired.standardOutput;
    // Difforge and the full copies make the same bytes again.
    EXPECT_EQ(programs_.Contents(), whole);
    EXPECT_EQ(Check().standardOutput, kHolds);
  }
}

TEST_F(WebCheckTest, RepairMakesADeletedPatchAndTellsItInJson) {
  DropInTurn({BuildBytes(Release(1, 1)), BuildBytes(Release(2, 2))});
  const std::string patch = programs_.Child(Patch(1));
  const std::string bytes = ReadFile(patch);
  ASSERT_TRUE(platform::RemoveFile(Wide(patch)).ok());
  // Named from within, as an operator would: Difforge still gets the full paths.
  const JsonValue json = CheckJson({"--repair"}, 0, ".");
  EXPECT_TRUE(json["findings"].items.empty());
  ASSERT_EQ(json["repairs"].items.size(), 1u);
  const JsonValue& repair = json["repairs"].items[0];
  EXPECT_EQ(repair["path"].string, patch);
  EXPECT_EQ(repair["action"].string, "made the patch");
  EXPECT_EQ(repair["error"].type, JsonValue::Type::kNull);
  EXPECT_EQ(ReadFile(patch), bytes);
}

// A patch that a generator is still writing is no half-made one: the repair
// leaves it to its writer, and removes it once nobody holds it.
TEST_F(WebCheckTest, RepairLeavesATemporaryPatchThatAWriterHolds) {
  DropInTurn({BuildBytes(Release(1, 1)), BuildBytes(Release(2, 2))});
  const std::string temporary = programs_.Child(Patch(1) + ".tmpAb12Cd");
  WriteFile(temporary, "being written");
  platform::FileLock writer;
  ASSERT_TRUE(platform::FileLock::Acquire(Wide(temporary), 0, &writer).ok());

  const JsonValue held = CheckJson({"--repair"}, 1);
  EXPECT_TRUE(held["repairs"].items.empty());
  ASSERT_EQ(held["findings"].items.size(), 1u);
  EXPECT_EQ(held["findings"].items[0]["kind"].string, "patch_in_progress");
  EXPECT_TRUE(FileExists(temporary));

  writer.Release();
  EXPECT_TRUE(CheckJson({"--repair"}, 0)["findings"].items.empty());
  EXPECT_FALSE(FileExists(temporary));
}

// A release laid out by another tool is reached by its records, which is
// all that a client checks, and a release with a gap after an inserted range
// not at all: the patch carries no end IP, so the inserted range is taken to
// reach the next one.
TEST_F(WebCheckTest, TellsAPatchThatGivesTheRecordsFromOneThatGivesOthers) {
  std::vector<BuildRecord> gapped = Release(3, 3);
  const BuildRecord split = gapped[5];
  const uint32_t middle = split.startIP + (split.endIP - split.startIP) / 2;
  gapped[5].endIP = middle - 1;
  gapped.insert(gapped.begin() + 6, BuildRecord{middle + 256, split.endIP, "Gap", "after"});
  DropInTurn({BuildBytes(Release(1, 1)), InlineLayout(Release(2, 2)), BuildBytes(gapped)});

  for (const std::vector<std::string>& options : {std::vector<std::string>{}, std::vector<std::string>{"--repair"}}) {
    SCOPED_TRACE(options.empty() ? "check" : "repair");
    const ProgramOutcome outcome = Check(options);
    EXPECT_EQ(outcome.exitStatus, 1);
    std::vector<std::string> lines = Lines(outcome.standardOutput);
    if (!options.empty()) {
      // Difforge makes the same patch again, which the repair does not take for a repair.
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines[0], "not repaired: " + programs_.Child(Patch(2)) + ": " + programs_.Program("Difforge") +
                              ": ended with exit status 0 and made no new patch");
      lines.erase(lines.begin());
    }
    ASSERT_EQ(lines.size(), 2u) << outcome.standardOutput;
    EXPECT_EQ(lines[0].find(programs_.Child(Patch(2)) + ": "), 0u) << lines[0];
    EXPECT_NE(lines[0].find("other records"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "1 problem");
  }
  const JsonValue json = CheckJson({}, 1);
  ASSERT_EQ(json["findings"].items.size(), 1u);
  EXPECT_EQ(json["findings"].items[0]["kind"].string, "patch");
}

// A version above 2^31 is published under its one signed name, which the
// check reads back as clients do; a release of version 0 (a database whose
// version record holds no date) is one that no client takes, as an archive
// and as the version that the list names.
TEST_F(WebCheckTest, TellsTheReleasesThatNoClientCanTake) {
  DropInTurn({BuildBytes(Release(1, 1))});
  const std::string distant = drops_.Child("distant.dat");
  WriteDatabase(distant, SampleRelease(16, 300000, 1, 1));  // version 3000000101
  ExpectShown(programs_.Drop({distant}), kSuccessNotice);
  ASSERT_TRUE(WaitForFile(programs_.Child("web/-1294967195/20260101--1294967195.dif"), kGeneratorPatience));
  EXPECT_EQ(ReadFile(programs_.Child("web/versions.txt")), ListText("-1294967195\r\n"));
  EXPECT_EQ(Check().standardOutput, kHolds);

  std::vector<BuildRecord> undated = Release(1, 1);
  undated.back().area = "no date";
  WriteDatabase(programs_.Child("dat/0.dat"), undated);
  WriteFile(programs_.Child("versions.ini"), ListText("0\r\n"));
  WriteFile(programs_.Child("web/versions.txt"), ListText("0\r\n"));
  const JsonValue json = CheckJson({}, 1);
  std::vector<std::string> found;
  for (const JsonValue& finding : json["findings"].items) {
    if (finding["path"].string == programs_.Child("dat/0.dat") ||
        finding["path"].string == programs_.Child("web/versions.txt")) {
      found.push_back(finding["kind"].string + ": " + finding["message"].string);
    }
  }
  EXPECT_EQ(found, (std::vector<std::string>{
                       "archive: version 0, a database whose version record holds no date: no client takes it",
                       "version_list: a client cannot read it: " + programs_.Child("web/versions.txt") +
                           ": section [versions] names no release"}));
}

}  // namespace
}  // namespace ranvik_test
