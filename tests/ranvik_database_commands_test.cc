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

TEST(RanvikDatabaseCommandsTest, InfoOnNoDatabaseSaysSoWithStatus1) {
  TempFolder folder;
  WriteFile(folder.Child("junk.dat"), "not a database at all");
  for (const std::string& path : {folder.Child("junk.dat"), folder.Child("missing.dat")}) {
    const ProgramOutcome outcome = Ranvik({"info", path});
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.standardOutput, "valid:          no\n");
  }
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
  } cases[] = {{TerminalCharset::kUtf8, "1.0.2.3\t1.0.0.0-1.0.3.255\t中国\t福建省电信\n"},
               {TerminalCharset::kAscii, "1.0.2.3\t1.0.0.0-1.0.3.255\t??\t?????\n"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Ranvik({"lookup", db, "1.0.2.3"}, "", c.terminal).standardOutput, c.line);
    EXPECT_EQ(Ranvik({"lookup", odd, "0.0.0.5"}, "", c.terminal).standardOutput, "0.0.0.5\t0.0.0.0-0.0.0.9\t? a\tb?\n");
  }
}

TEST(RanvikDatabaseCommandsTest, ErrorsGoToStandardErrorWithStatus1) {
  TempFolder folder;
  const std::string db = BuildRelease(folder, "a", kOlderCsv, "2026-11-20");
  WriteFile(folder.Child("junk.dat"), "not a database at all");
  // A text that is no GBK: a lead byte without its second byte.
  const std::string odd = WriteDatabase(folder.Child("odd.dat"), {{0, 9, "\x81", ""}, {10, 20, "V", "20261120"}});
  ExpectRanvikFails({"lookup", db, "1.0.2"}, "\"1.0.2\" is no IPv4 address");
  ExpectRanvikFails({"lookup", folder.Child("junk.dat"), "1.0.2.3"}, "no valid Ranvik database");
  ExpectRanvikFails({"dump", folder.Child("junk.dat")}, "no valid Ranvik database");
  ExpectRanvikFails({"dump", odd}, "record 1: a text of the range 0.0.0.0-0.0.0.9 is no GBK");
}

}  // namespace
}  // namespace ranvik_test
