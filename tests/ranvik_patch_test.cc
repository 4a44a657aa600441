// End to end: the `ranvik patch` subcommands on a patch that Difforge made
// between two releases built by `ranvik build`, and on damaged patches.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "database/database_format.h"
#include "database/little_endian.h"
#include "tests/support/database_files.h"
#include "tests/support/hostile_shapes.h"
#include "tests/support/ranvik_fixtures.h"

namespace ranvik_test {
namespace {

const char kPatchName[] = "20261120-20261220.dif";

// Two releases and the patch that Difforge makes between them.
class RanvikPatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    older_ = BuildRelease(folder_, "older", kOlderCsv, "2026-11-20");
    newer_ = BuildRelease(folder_, "newer", kNewerCsv, "2026-12-20");
    const ProgramOutcome outcome = RunProgram(Difforge_PATH, {newer_, older_}, folder_.path());
    ASSERT_EQ(outcome.exitStatus, 0);
    patch_ = folder_.Child(kPatchName);
    ASSERT_TRUE(FileExists(patch_));
  }

  TempFolder folder_;
  std::string older_;
  std::string newer_;
  std::string patch_;
};

TEST_F(RanvikPatchTest, InfoShowsTheCheckedHeaderCountsAndSections) {
  const std::string info = RanvikOk({"patch", "info", patch_});
  for (const char* line : {"magic:        00 64 69 66\n", "(checked)\n", "older:        version 20261120, 8 records\n",
                           "newer:        version 20261220, 8 records\n",
                           "changes:      8: insert 3, delete 3, modify 2\n", "record area 160, country pool ",
                           "properties:   62 00 00 00 08 (lc 8, lp 0, pb 2, dictionary 134217728 bytes)\n"}) {
    EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;
  }
}

TEST_F(RanvikPatchTest, DumpListsEveryChangeWithItsTexts) {
  EXPECT_EQ(RanvikOk({"patch", "dump", patch_}),
            "# change\tkind\tindex\tstart IP\tcountry\tarea\n"
            "1\tdelete\t2\n"
            "2\tinsert\t2\t1.0.0.0\t中国\t福建省电信\n"
            "3\tinsert\t2\t1.0.2.0\t中国\t福建省联通\n"
            "4\tmodify\t3\t-\t日本\t大阪\n"
            "5\tdelete\t4\n"
            "6\tdelete\t5\n"
            "7\tinsert\t5\t1.0.8.0\t美国\t\n"
            "8\tmodify\t8\t-\tIANA保留地址\t2026年12月20日\n");
}

TEST_F(RanvikPatchTest, InfoAndDumpAsJson) {
  const std::string info = RanvikOk({"patch", "info", "--json", patch_});
  const std::string fileSize = std::to_string(ReadFile(patch_).size());
  for (const std::string& part :
       {"{\"file_bytes\":" + fileSize + ",\"header_bytes\":36,\"properties_bytes\":5,\"stream_bytes\":",
        std::string(",\"magic\":\"00 64 69 66\",\"header_crc\":"),
        std::string("\"older\":{\"version\":20261120,\"records\":8},\"newer\":{\"version\":20261220,\"records\":8},"
                    "\"changes\":{\"total\":8,\"insert\":3,\"delete\":3,\"modify\":2},\"payload\":{\"bytes\":"),
        std::string(",\"record_area\":160,\"country_pool\":"),
        std::string("\"properties\":{\"bytes\":\"62 00 00 00 08\",\"lc\":8,\"lp\":0,\"pb\":2,"
                    "\"dictionary\":134217728}}\n")}) {
    EXPECT_NE(info.find(part), std::string::npos) << part << "\n" << info;
  }
  EXPECT_EQ(RanvikOk({"patch", "dump", "--json", patch_}),
            "{\"changes\":["
            "{\"kind\":\"delete\",\"index\":2},"
            "{\"kind\":\"insert\",\"index\":2,\"start\":\"1.0.0.0\",\"country\":\"中国\",\"area\":\"福建省电信\"},"
            "{\"kind\":\"insert\",\"index\":2,\"start\":\"1.0.2.0\",\"country\":\"中国\",\"area\":\"福建省联通\"},"
            "{\"kind\":\"modify\",\"index\":3,\"country\":\"日本\",\"area\":\"大阪\"},"
            "{\"kind\":\"delete\",\"index\":4},"
            "{\"kind\":\"delete\",\"index\":5},"
            "{\"kind\":\"insert\",\"index\":5,\"start\":\"1.0.8.0\",\"country\":\"美国\",\"area\":\"\"},"
            "{\"kind\":\"modify\",\"index\":8,\"country\":\"IANA保留地址\",\"area\":\"2026年12月20日\"}]}\n");
}

TEST_F(RanvikPatchTest, ApplyRebuildsTheNewerRelease) {
  const std::string out = folder_.Child("patched.dat");
  EXPECT_EQ(RanvikOk({"patch", "apply", older_, patch_, out}), out + ": version 20261220, 8 records\n");
  EXPECT_EQ(RanvikOk({"dump", out}), RanvikOk({"dump", newer_}));
  EXPECT_EQ(RanvikOk({"info", out}), RanvikOk({"info", newer_}));
}

TEST_F(RanvikPatchTest, VerifyPassesForTheRightPairOnly) {
  EXPECT_EQ(RanvikOk({"patch", "verify", older_, newer_, patch_}), "ok: the patch gives records 1 to 8 of NEW's 8\n");

  // A NEW of the same version and size with one text changed.
  std::string changed = kNewerCsv;
  changed.replace(changed.find("大阪"), 6, "京都");
  const std::string other = BuildRelease(folder_, "other", changed, "2026-12-20");
  ExpectRanvikFails({"patch", "verify", older_, other, patch_}, "record 4: area: the patch gives 大阪, NEW has 京都");

  ExpectRanvikFails({"patch", "verify", newer_, newer_, patch_}, "leads from version 20261120 (8 records)");
  ExpectRanvikFails({"patch", "verify", older_, older_, patch_}, "leads to version 20261220 (8 records)");
}

TEST_F(RanvikPatchTest, ApplyToAnotherReleaseWritesNothing) {
  ExpectRanvikFails({"patch", "apply", newer_, patch_, folder_.Child("out.dat")},
                    "leads from version 20261120 (8 records), but");
  EXPECT_FALSE(FileExists(folder_.Child("out.dat")));
}

TEST_F(RanvikPatchTest, PayloadIsTheDecodedRecordAreaAndPools) {
  const std::string out = folder_.Child("payload.bin");
  RanvikOk({"patch", "payload", patch_, out});
  const std::string payload = ReadFile(out);
  const std::string header = ReadFile(patch_).substr(0, 36);
  EXPECT_EQ(payload.size(), GetLE32(header, 28));
  EXPECT_EQ(GetLE32(payload, 0), 2u);  // the first change: delete older record 2
  EXPECT_EQ(GetLE32(payload, 4), 1u);
}

// Patches with a good header CRC whose records do not lead to the newer
// release that the header names: apply writes nothing and verify says no.
// (The first made apply crash and verify say "ok: the patch gives records 1
// to 0 of NEW's 8"; the second wrote a database of one record.)
TEST_F(RanvikPatchTest, PatchesThatMissTheNewerReleaseAreRefused) {
  const ranvik::DatabaseInfo older{8, 20261120};
  std::vector<ranvik::ChangeRecord> deleteAll;
  for (uint32_t k = 1; k <= 8; ++k) deleteAll.push_back({k, ranvik::kDelete, 0, 0, 0});
  // Keeps the version record alone, with the newer date.
  std::vector<ranvik::ChangeRecord> keepOne(deleteAll.begin(), deleteAll.end() - 1);
  keepOne.push_back({8, ranvik::kModify, 0, 0, 0});
  const std::string date = ranvik::DateText(2026, 12, 20, ranvik::DateForm::kWritten) + '\0';
  const struct {
    const char* name;
    std::string patch;
    const char* reason;
  } cases[] = {
      {"every record deleted", PatchFile(older, {8, 20261220}, deleteAll, "", ""),
       "the patch deletes every record, so it leads to no database"},
      {"1 record of 30 left", PatchFile(older, {30, 20261220}, keepOne, std::string("V\0", 2), date),
       "the patch gives 1 records, not the 30 of the newer release"},
  };
  const std::string bad = folder_.Child("bad.dif");
  const std::string out = folder_.Child("out.dat");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(bad, c.patch);
    ExpectRanvikFails({"patch", "apply", older_, bad, out}, std::string("bad.dif: ") + c.reason);
    EXPECT_FALSE(FileExists(out));
    ExpectRanvikFails({"patch", "verify", older_, newer_, bad}, std::string("bad.dif: ") + c.reason);
  }
}

// The header claims nearly 4 GiB, the stream holds 16 bytes: the payload
// grows only as far as the stream goes (it was allocated whole, and zeroed).
TEST_F(RanvikPatchTest, APayloadClaimedButNotHeldIsRefused) {
  const std::string patch = folder_.Child("huge.dif");
  WriteFile(patch, HugeDeclaredPayloadPatch());
  ExpectRanvikFails({"patch", "info", patch}, "huge.dif: no valid patch: the stream does not hold the payload size");
}

struct Damage {
  const char* name;
  std::function<void(std::string*)> apply;
  const char* fragment;
};

// Every subcommand reads its patch through the one checked decoder, whose own
// test goes through each kind of damage. Here the subcommands take the kinds
// in turn, so that each kind is met and each subcommand is seen to refuse a
// damaged patch, say why, and leave no output file.
TEST_F(RanvikPatchTest, DamagedPatchesAreRefusedByEverySubcommand) {
  const Damage damages[] = {
      {"header byte", [](std::string* b) { (*b)[9] ^= 1; }, "header CRC mismatch"},
      {"stream cut", [](std::string* b) { b->resize(b->size() - 3); }, "the stream is damaged"},
      {"byte after the stream", [](std::string* b) { b->push_back('x'); }, "the stream is damaged"},
      {"too short", [](std::string* b) { b->resize(20); }, "shorter than header"},
  };
  const std::string bad = folder_.Child("bad.dif");
  const std::string out = folder_.Child("out");
  const std::vector<std::vector<std::string>> calls = {{"patch", "info", bad},
                                                       {"patch", "dump", bad},
                                                       {"patch", "payload", bad, out},
                                                       {"patch", "apply", older_, bad, out},
                                                       {"patch", "verify", older_, newer_, bad}};
  for (size_t i = 0; i < calls.size(); ++i) {
    const Damage& damage = damages[i % std::size(damages)];
    SCOPED_TRACE(calls[i][1] + " with " + damage.name);
    std::string bytes = ReadFile(patch_);
    damage.apply(&bytes);
    WriteFile(bad, bytes);
    ExpectRanvikFails(calls[i], std::string("bad.dif: no valid patch: ") + damage.fragment);
    EXPECT_FALSE(FileExists(out));
  }
  ExpectRanvikFails({"patch", "info", folder_.Child("none.dif")}, "none.dif: no such file");
}

}  // namespace
}  // namespace ranvik_test
