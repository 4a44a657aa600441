// End to end: `ranvik info`, `lookup` and `dump` on databases and on files
// that are none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/database_files.h"
#include "tests/support/ranvik_fixtures.h"

namespace ranvik_test {
namespace {

TEST(RanvikDatabaseCommandsTest, InfoShowsCountVersionDateAndForm) {
  TempFolder folder;
  const std::string db = BuildRelease(folder, "a", kOlderCsv, "2026-11-20");
  EXPECT_EQ(RanvikOk({"info", db}),
            "valid:          yes\n"
            "records:        8 (the version record included)\n"
            "version:        20261120\n"
            "date:           2026-11-20 (written form)\n"
            "version record: 255.255.255.0-255.255.255.255\tIANA保留地址\t2026年11月20日\n");
}

TEST(RanvikDatabaseCommandsTest, InfoAsJson) {
  TempFolder folder;
  const std::string db = BuildRelease(folder, "a", kOlderCsv, "2026-11-20");
  EXPECT_EQ(RanvikOk({"info", "--json", db}),
            "{\"valid\":true,\"records\":8,\"version\":20261120,\"date\":\"2026-11-20\",\"date_form\":\"written\","
            "\"version_record\":{\"start\":\"255.255.255.0\",\"end\":\"255.255.255.255\","
            "\"country\":\"IANA保留地址\",\"area\":\"2026年11月20日\"}}\n");
}

TEST(RanvikDatabaseCommandsTest, InfoOnNoDatabaseSaysWhyOnStandardError) {
  TempFolder folder;
  WriteFile(folder.Child("junk.dat"), "not a database at all");
  ExpectRanvikFails({"info", folder.Child("junk.dat")}, "junk.dat: not a database: ");
  ExpectRanvikFails({"info", folder.Child("missing.dat")}, "missing.dat: no such file");
}

TEST(RanvikDatabaseCommandsTest, LookupGivesTheRecordThatLocateGives) {
  TempFolder folder;
  const std::string db = BuildRelease(folder, "a", kOlderCsv, "2026-11-20");
  EXPECT_EQ(RanvikOk({"lookup", db, "1.0.2.3", "0.0.0.0", "8.8.8.8", "255.255.255.255"}),
            "1.0.2.3\t1.0.0.0-1.0.3.255\t中国\t福建省电信\n"
            "0.0.0.0\t0.0.0.0-0.255.255.255\tIANA保留地址\t本地网络\n"
            "8.8.8.8\t1.0.9.0-9.255.255.255\t美国\t\n"
            "255.255.255.255\t255.255.255.0-255.255.255.255\tIANA保留地址\t2026年11月20日\n");
}

TEST(RanvikDatabaseCommandsTest, TextsFollowTheTerminalsCharacterSet) {
  TempFolder folder;
  const std::string db = BuildRelease(folder, "a", kOlderCsv, "2026-11-20");
  // Texts that are no GBK: a lead byte before a blank, and one at the end.
  const std::string odd = WriteDatabase(folder.Child("odd.dat"), {{0, 9, "\x81 a", "b\x81"}, {10, 20, "V", "20261120"}});
  const struct {
    TerminalCharset terminal;
    const char* line;
  } cases[] = {
    {TerminalCharset::kUtf8, "1.0.2.3\t1.0.0.0-1.0.3.255\t中国\t福建省电信\n"},
#ifdef _WIN32
    // A POSIX locale that names only ASCII gets UTF-8 instead (ranvik_cli_test).
    {TerminalCharset::kAscii, "1.0.2.3\t1.0.0.0-1.0.3.255\t??\t?????\n"},
#endif
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Ranvik({"lookup", db, "1.0.2.3"}, "", c.terminal).standardOutput, c.line);
    EXPECT_EQ(Ranvik({"lookup", odd, "0.0.0.5"}, "", c.terminal).standardOutput, "0.0.0.5\t0.0.0.0-0.0.0.9\t? a\tb?\n");
  }
}

// A database with uncovered addresses below its first range, in a gap, and
// above its last range; the format still gives a record for each.
class RanvikLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = WriteDatabase(folder_.Child("gaps.dat"), {{0x01000000, 0x010000FF, "\xD6\xD0\xB9\xFA", "a"},  // 中国
                                                    {0x01000200, 0x010002FF, "b", ""},
                                                    {0x0A000000, 0x0A0000FF, "V", "20261120"}});
  }

  TempFolder folder_;
  std::string db_;
};

TEST_F(RanvikLookupTest, SaysWhenAnAddressLiesOutsideTheRangeOfItsRecord) {
  EXPECT_EQ(RanvikOk({"lookup", db_, "0.0.0.1", "1.0.0.1", "1.0.1.0", "1.0.2.255", "10.0.0.255", "10.0.1.0"}),
            "0.0.0.1\t1.0.0.0-1.0.0.255\t中国\ta\toutside the range: below the first range\n"
            "1.0.0.1\t1.0.0.0-1.0.0.255\t中国\ta\n"
            "1.0.1.0\t1.0.0.0-1.0.0.255\t中国\ta\toutside the range: in a gap after it\n"
            "1.0.2.255\t1.0.2.0-1.0.2.255\tb\t\n"
            "10.0.0.255\t10.0.0.0-10.0.0.255\tV\t20261120\n"
            "10.0.1.0\t10.0.0.0-10.0.0.255\tV\t20261120\toutside the range: above the last range\n");
  EXPECT_EQ(RanvikOk({"lookup", "--json", db_, "0.0.0.1", "1.0.0.1", "1.0.1.0", "10.0.1.0"}),
            "{\"address\":\"0.0.0.1\",\"record\":{\"start\":\"1.0.0.0\",\"end\":\"1.0.0.255\",\"country\":\"中国\","
            "\"area\":\"a\"},\"outside\":\"below_first_range\"}\n"
            "{\"address\":\"1.0.0.1\",\"record\":{\"start\":\"1.0.0.0\",\"end\":\"1.0.0.255\",\"country\":\"中国\","
            "\"area\":\"a\"},\"outside\":null}\n"
            "{\"address\":\"1.0.1.0\",\"record\":{\"start\":\"1.0.0.0\",\"end\":\"1.0.0.255\",\"country\":\"中国\","
            "\"area\":\"a\"},\"outside\":\"in_gap\"}\n"
            "{\"address\":\"10.0.1.0\",\"record\":{\"start\":\"10.0.0.0\",\"end\":\"10.0.0.255\",\"country\":\"V\","
            "\"area\":\"20261120\"},\"outside\":\"above_last_range\"}\n");
}

// Without addresses on the command line they come from standard input, one a
// line: blanks around them and CR line ends are dropped, empty lines skipped,
// and a line that is no address is reported while the rest are looked up.
TEST_F(RanvikLookupTest, ReadsAddressesFromStandardInputWhenNoneAreGiven) {
  const ProgramOutcome outcome = RanvikWithInput({"lookup", db_}, "1.0.0.1\r\n\n  1.0.2.3\t\nnone\n10.0.0.1");
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_EQ(outcome.standardOutput,
            "1.0.0.1\t1.0.0.0-1.0.0.255\t中国\ta\n"
            "1.0.2.3\t1.0.2.0-1.0.2.255\tb\t\n"
            "10.0.0.1\t10.0.0.0-10.0.0.255\tV\t20261120\n");
  EXPECT_EQ(outcome.standardError, "ranvik: standard input: line 4: \"none\" is no IPv4 address\n");

  const ProgramOutcome empty = RanvikWithInput({"lookup", db_, "--json"}, "");
  EXPECT_EQ(empty.exitStatus, 0);
  EXPECT_EQ(empty.standardOutput, "");
  EXPECT_EQ(RanvikWithInput({"lookup", db_, "--json"}, "1.0.2.3\n").standardOutput,
            RanvikOk({"lookup", db_, "--json", "1.0.2.3"}));
}

TEST(RanvikDatabaseCommandsTest, ErrorsGoToStandardErrorWithStatus1) {
  TempFolder folder;
  const std::string db = BuildRelease(folder, "a", kOlderCsv, "2026-11-20");
  WriteFile(folder.Child("junk.dat"), "not a database at all");
  // A text that is no GBK: a lead byte without its second byte.
  const std::string odd = WriteDatabase(folder.Child("odd.dat"), {{0, 9, "\x81", ""}, {10, 20, "V", "20261120"}});
  ExpectRanvikFails({"lookup", db, "1.0.2"}, "\"1.0.2\" is no IPv4 address");
  ExpectRanvikFails({"lookup", folder.Child("junk.dat"), "1.0.2.3"}, "not a database: ");
  ExpectRanvikFails({"dump", folder.Child("junk.dat")}, "not a database: ");
  ExpectRanvikFails({"dump", odd}, "record 1: the range 0.0.0.0-0.0.0.9: a text is no GBK");
  // JSON carries texts exactly, so the record of that text is refused there.
  ExpectRanvikFails({"lookup", "--json", odd, "0.0.0.1"}, "ranvik: the range 0.0.0.0-0.0.0.9: a text is no GBK");
}

}  // namespace
}  // namespace ranvik_test
