// End to end: `ranvik build` turns release CSVs into databases and refuses
// bad rows with their line number, writing nothing; `dump` gives them back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/ranvik_reader.h"
#include "tests/support/database_files.h"
#include "tests/support/ranvik_fixtures.h"

namespace ranvik_test {
namespace {

// The dump leaves out the version record that the build adds, so the dumped text is again a
// release CSV and can go straight back into a build.
TEST(RanvikBuildTest, DumpGivesTheRowsBackAndBuildTheSameFile) {
  TempFolder folder;
  const std::string db = BuildRelease(folder, "a", kOlderCsv, "2026-11-20");
  const std::string dumped = RanvikOk({"dump", db});
  EXPECT_EQ(dumped, kOlderCsv);

  // The second build takes the same date as the first, because the version record stores it; with
  // another date the two files would differ in their bytes.
  WriteFile(folder.Child("dumped.csv"), dumped);
  RanvikOk({"build", folder.Child("dumped.csv"), folder.Child("again.dat"), "--date", "2026-11-20"});
  EXPECT_EQ(ReadFile(folder.Child("again.dat")), ReadFile(db));
}

TEST(RanvikBuildTest, ReadsQuotedFieldsEveryLineEndAndAByteOrderMark) {
  TempFolder folder;
  // The byte order mark is a literal of its own: a hex escape takes every hex digit that follows,
  // so "\xBF0" would swallow the address's first 0. The input mixes CRLF, a lone CR as an empty
  // line and a final CR, while the LF inside the quotes belongs to the country text. The dump
  // gives plain LF line ends, without the mark or the empty line.
  const std::string csv =
      "\xEF\xBB\xBF"
      "0.0.0.0,1.2.3.255,\"a \"\"b\"\", c\",\r\n"
      "\r"
      "1.2.4.0,255.255.254.255,\"two\nlines\",x\r";
  const std::string db = BuildRelease(folder, "a", csv, "2026-01-02");
  EXPECT_EQ(RanvikOk({"dump", db}),
            "0.0.0.0,1.2.3.255,\"a \"\"b\"\", c\",\n"
            "1.2.4.0,255.255.254.255,\"two\nlines\",x\n");
}

TEST(RanvikBuildTest, TextsAreStoredInGbkWithTheVersionRecordLast) {
  TempFolder folder;
  WriteFile(folder.Child("a.csv"), kOlderCsv);
  RanvikOk({"build", folder.Child("a.csv"), folder.Child("a.dat"), "--date", "2026-02-03", "--date-form=compact"});
  const auto reader = ranvik_test::OpenReader(folder.Child("a.dat"));
  ASSERT_NE(reader, nullptr);
  // Seven rows and the version record make eight.
  EXPECT_EQ(reader->GetInfo().recordCount, 8u);
  EXPECT_EQ(reader->GetInfo().version, 20260203u);
  EXPECT_STREQ(reader->GetRecord(2).country, "\xD6\xD0\xB9\xFA");  // 中国
  const ranvik::LocateResult last = reader->GetRecord(8);
  EXPECT_EQ(last.startIP, 0xFFFFFF00u);
  EXPECT_EQ(last.endIP, 0xFFFFFFFFu);
  EXPECT_STREQ(last.area, "20260203");
}

// The row cases themselves are release_csv_test's; this is what the program
// makes of a refused row.
TEST(RanvikBuildTest, RefusesABadRowWithItsLineAndWritesNothing) {
  TempFolder folder;
  const std::string out = folder.Child("out.dat");
  WriteFile(out, "earlier file");
  WriteFile(folder.Child("bad.csv"), "0.0.0.0,0.255.255.255,a,b\n1.2.3,1.2.3.4,a,b\n");
  // With -f the existing output is no reason to refuse, so the bad row alone stops the build. The
  // earlier file must survive even though row 1 is good.
  const ProgramOutcome outcome = Ranvik({"build", folder.Child("bad.csv"), out, "--date", "2026-12-20", "-f"});
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_EQ(outcome.standardError, "ranvik: " + folder.Child("bad.csv") +
                                       ": line 2: the start IP \"1.2.3\" is no IPv4 address; nothing written\n");
  EXPECT_EQ(outcome.standardOutput, "");
  EXPECT_EQ(ReadFile(out), "earlier file");
  // The exact listing also catches a partly written or temporary file left beside the output.
  EXPECT_EQ(ListFolder(folder.path()), (std::vector<std::string>{"bad.csv", "out.dat"}));
}

// A patch cannot carry a gap between ranges: the client takes an inserted
// range's end from the next range's start.
TEST(RanvikBuildTest, RefusesAGapNamingItsLineAndFillsItOnRequest) {
  TempFolder folder;
  const std::string csv =
      "0.0.0.0,0.255.255.255,IANA保留地址,本地网络\n"
      "1.0.0.0,1.0.3.255,中国,福建省电信\n"
      "\n"
      "1.0.8.0,1.0.8.255,美国,\"骨干网, 北美\"\n";
  WriteFile(folder.Child("gaps.csv"), csv);
  const std::vector<std::string> build = {"build", folder.Child("gaps.csv"), folder.Child("gaps.dat"), "--date",
                                          "2026-12-20"};
  ExpectRanvikFails(build,
                    "gaps.csv: line 4: a gap between the range of the row above and this one: "
                    "1.0.4.0-1.0.7.255 lie in no range");
  EXPECT_FALSE(FileExists(folder.Child("gaps.dat")));

  // With the gap between the rows closed, the one below the version record is refused.
  WriteFile(folder.Child("tail.csv"), "0.0.0.0,0.255.255.255,IANA保留地址,本地网络\n");
  ExpectRanvikFails({"build", folder.Child("tail.csv"), folder.Child("tail.dat"), "--date", "2026-12-20"},
                    "tail.csv: line 1: a gap between this range and the version record's range");
  EXPECT_FALSE(FileExists(folder.Child("tail.dat")));

  std::vector<std::string> filling = build;
  // The value is read like CSV fields: the quotes keep the comma inside the area, which gives one
  // country and one area.
  filling.insert(filling.end(), {"--fill-gaps", "未知,\"无, 数据\""});
  // Three rows, two filled gaps and the version record make 6. The comparison with 0 asks that the
  // output begins with this text.
  EXPECT_EQ(RanvikOk(filling).find(folder.Child("gaps.dat") + ": 6 records (the version record included)"), 0u);
  EXPECT_EQ(RanvikOk({"dump", folder.Child("gaps.dat")}),
            "0.0.0.0,0.255.255.255,IANA保留地址,本地网络\n"
            "1.0.0.0,1.0.3.255,中国,福建省电信\n"
            "1.0.4.0,1.0.7.255,未知,\"无, 数据\"\n"
            "1.0.8.0,1.0.8.255,美国,\"骨干网, 北美\"\n"
            "1.0.9.0,255.255.254.255,未知,\"无, 数据\"\n");
}

TEST(RanvikBuildTest, RefusesTheRowWhoseRecordWouldPass16MiB) {
  // Rows of distinct 1000-byte areas: about 16,600 of them fill 16 MiB.
  std::string csv;
  for (uint32_t i = 0; i < 20000; ++i) {
    csv += "0.0." + std::to_string(i / 256) + "." + std::to_string(i % 256) + ",";
    csv += "0.0." + std::to_string(i / 256) + "." + std::to_string(i % 256) + ",c," + std::to_string(i) +
           std::string(1000, 'a') + "\n";
  }
  TempFolder folder;
  WriteFile(folder.Child("big.csv"), csv);
  const ProgramOutcome outcome =
      Ranvik({"build", folder.Child("big.csv"), folder.Child("big.dat"), "--date", "2026-12-20", "--fill-gaps", "x"});
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_NE(outcome.standardError.find("16 MiB"), std::string::npos) << outcome.standardError;
  EXPECT_FALSE(FileExists(folder.Child("big.dat")));

  // The rows above the refused line make a database that fits.
  const size_t at = outcome.standardError.find("line ");
  ASSERT_NE(at, std::string::npos) << outcome.standardError;
  const size_t line = std::stoul(outcome.standardError.substr(at + 5));
  ASSERT_GT(line, 1u);
  size_t end = 0;
  for (size_t i = 1; i < line; ++i) end = csv.find('\n', end) + 1;
  WriteFile(folder.Child("fits.csv"), csv.substr(0, end));
  RanvikOk({"build", folder.Child("fits.csv"), folder.Child("fits.dat"), "--date", "2026-12-20", "--fill-gaps", "x"});
}

// The options are appended to a complete build call with its input and output, so they alone
// decide the outcome.
struct OptionCase {
  std::vector<std::string> options;
  int exitStatus;
  const char* fragment;
};

TEST(RanvikBuildTest, RefusesBadOptionsAndMissingInput) {
  // 2026-2-3 is refused for its missing zeros, 2026-02-30 because February has no such day. The
  // last case is U+1F600, which is well-formed UTF-8 but has no character in GBK, the encoding of
  // the stored texts.
  const OptionCase cases[] = {
      {{}, 2, "--date YYYY-MM-DD"},
      {{"--date", "2026-02-30"}, 2, "day of the calendar"},
      {{"--date", "2026-2-3"}, 2, "day of the calendar"},
      {{"--date", "2026-12-20", "--date-form", "long"}, 2, "written or compact"},
      {{"--date", "2026-12-20", "--all"}, 2, "unknown option --all"},
      {{"--date"}, 2, "--date needs a value"},
      {{"--date", "2026-12-20", "extra"}, 2, "wrong number of arguments"},
      {{"--date", "2026-12-20", "--fill-gaps", "a,b,c"}, 2, "--fill-gaps: expected COUNTRY[,AREA], found \"a,b,c\""},
      {{"--date", "2026-12-20", "--fill-gaps", "\xF0\x9F\x98\x80"}, 2, "--fill-gaps: the country text"},
  };
  TempFolder folder;
  WriteFile(folder.Child("a.csv"), kOlderCsv);
  for (const OptionCase& c : cases) {
    std::vector<std::string> arguments = {"build", folder.Child("a.csv"), folder.Child("a.dat")};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const ProgramOutcome outcome = Ranvik(arguments);
    EXPECT_EQ(outcome.exitStatus, c.exitStatus) << c.fragment;
    EXPECT_NE(outcome.standardError.find(c.fragment), std::string::npos) << outcome.standardError;
    EXPECT_FALSE(FileExists(folder.Child("a.dat")));
  }
  ExpectRanvikFails({"build", folder.Child("none.csv"), folder.Child("a.dat"), "--date", "2026-12-20"},
                    "none.csv: no such file");
}

}  // namespace
}  // namespace ranvik_test
