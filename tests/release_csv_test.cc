// The release CSV that `ranvik build` reads: the rows it takes, the gaps it
// refuses or fills, and the line it names for each row that it refuses.
#include <gtest/gtest.h>

#ifdef ranvik_PATH

#include <string>
#include <vector>

#include "database/database_builder.h"
#include "tools/ranvik/ipv4_text.h"
#include "tools/ranvik/release_csv.h"

namespace ranvik_cli {
namespace {

using ranvik::BuildRecord;
using ranvik::Status;

const std::string kGood = "0.0.0.0,0.255.255.255,a,b\n";
const std::string kLast = "1.0.0.0,255.255.254.255,c,\n";  // closes the range up to the version record's

// One record as "start-end country|area", texts in GBK.
std::string Shown(const BuildRecord& record) {
  return DottedIPv4(record.startIP) + "-" + DottedIPv4(record.endIP) + " " + record.country + "|" + record.area;
}

// Keeps the order of the records, so one comparison checks their number, order and content.
std::vector<std::string> Shown(const std::vector<BuildRecord>& records) {
  std::vector<std::string> shown;
  for (const BuildRecord& record : records) shown.push_back(Shown(record));
  return shown;
}

// The records and origins lists run in parallel: entry k of origins names where entry k of records
// came from.
struct ReadCase {
  const char* name;
  std::string csv;
  std::vector<std::string> records;
  std::vector<std::string> origins;
};

TEST(ReleaseCsvTest, ReadsTheRowsWithTheLineEachStartsOn) {
  const ReadCase cases[] = {
      {"LF", kGood + kLast, {"0.0.0.0-0.255.255.255 a|b", "1.0.0.0-255.255.254.255 c|"}, {"line 1", "line 2"}},
      {"CR LF, a blank line, a byte order mark",
       std::string("\xEF\xBB\xBF") + "0.0.0.0,0.255.255.255,a,b\r\n\r\n" + kLast,
       {"0.0.0.0-0.255.255.255 a|b", "1.0.0.0-255.255.254.255 c|"},
       {"line 1", "line 3"}},
      {"CR alone",
       "0.0.0.0,0.255.255.255,a,b\r\r1.0.0.0,255.255.254.255,c,\r",
       {"0.0.0.0-0.255.255.255 a|b", "1.0.0.0-255.255.254.255 c|"},
       {"line 1", "line 3"}},
      {"quoted fields over lines ended by LF, CR LF and CR",
       "0.0.0.0,0.255.255.255,\"x\ny\",\"a \"\"b\"\", c\"\n"
       "\"1.0.0.0\",1.0.0.255,\"p\r\nq\rr\",\n"
       "1.0.1.0,255.255.254.255,c,\n",
       {"0.0.0.0-0.255.255.255 x\ny|a \"b\", c", "1.0.0.0-1.0.0.255 p\r\nq\rr|", "1.0.1.0-255.255.254.255 c|"},
       {"line 1", "line 3", "line 6"}},
      {"UTF-8 texts become GBK",
       "0.0.0.0,255.255.254.255,中国,电信\n",
       {"0.0.0.0-255.255.254.255 \xD6\xD0\xB9\xFA|\xB5\xE7\xD0\xC5"},
       {"line 1"}},
      {"addresses below the first row", "1.0.0.0,255.255.254.255,c,\n", {"1.0.0.0-255.255.254.255 c|"}, {"line 1"}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BuildRecord> records;
    std::vector<std::string> origins;
    const Status status = RecordsFromCsv(c.csv, nullptr, &records, &origins);
    // Ends the whole test on a refusal, since the lists compared below mean nothing then; the
    // cases after it do not run.
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_EQ(Shown(records), c.records);
    EXPECT_EQ(origins, c.origins);
  }
}

TEST(ReleaseCsvTest, FillsTheGapsBetweenRowsAndBelowTheVersionRecord) {
  GapFill fill;
  // The fill is written like a CSV row of country and area, so the quotes keep the comma of "x, y"
  // inside the area.
  ASSERT_TRUE(ReadGapFill("保留,\"x, y\"", &fill).ok());
  std::vector<BuildRecord> records;
  std::vector<std::string> origins;
  const std::string csv = "1.0.0.0,1.0.0.9,a,b\n1.0.0.10,1.0.0.19,a,b\n\n1.0.1.0,1.0.1.0,c,d\n";
  ASSERT_TRUE(RecordsFromCsv(csv, &fill, &records, &origins).ok());
  EXPECT_EQ(Shown(records), (std::vector<std::string>{"1.0.0.0-1.0.0.9 a|b", "1.0.0.10-1.0.0.19 a|b",
                                                      "1.0.0.20-1.0.0.255 \xB1\xA3\xC1\xF4|x, y", "1.0.1.0-1.0.1.0 c|d",
                                                      "1.0.1.1-255.255.254.255 \xB1\xA3\xC1\xF4|x, y"}));
  // A filled record has no line of its own, so its origin names the row next to it: the one below
  // a gap between rows, or the last row for the gap at the end.
  EXPECT_EQ(origins, (std::vector<std::string>{"line 1", "line 2", "the gap filled above line 4", "line 4",
                                               "the gap filled below line 4"}));
}

struct FillCase {
  const char* text;
  const char* country;  // GBK; null when refused
  const char* area;
};

TEST(ReleaseCsvTest, ReadsTheFillLocation) {
  // One field alone leaves the area empty. A lone comma is taken as two empty texts, while an
  // empty string is refused. Also refused are a third field, an open quote, a line break and a
  // character that GBK lacks.
  const FillCase cases[] = {
      {"IANA", "IANA", ""},
      {"IANA,保留", "IANA", "\xB1\xA3\xC1\xF4"},
      {"\"a,b\",c", "a,b", "c"},
      {",", "", ""},
      {"", nullptr, nullptr},
      {"a,b,c", nullptr, nullptr},
      {"\"a", nullptr, nullptr},
      {"a\nb", nullptr, nullptr},
      {"\xF0\x9F\x98\x80", nullptr, nullptr},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.text);
    GapFill fill;
    const Status status = ReadGapFill(c.text, &fill);
    // The continue matters: a null country must not reach the string comparisons below, which
    // would read through the null pointer.
    if (c.country == nullptr) {
      EXPECT_TRUE(status.IsInvalidArgument()) << status.message();
      // A position of 0 means that the message begins with the option's name, so a user sees which
      // argument was refused.
      EXPECT_EQ(status.message().find("--fill-gaps: "), 0u) << status.message();
      continue;
    }
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_EQ(fill.country, c.country);
    EXPECT_EQ(fill.area, c.area);
  }
}

struct RefusedCase {
  const char* name;
  std::string csv;
  const char* where;     // "line N: ", or "" for the whole text
  const char* fragment;  // part of the reason
};

TEST(ReleaseCsvTest, RefusesBadRowsWithTheirLine) {
  // The expected messages spell out lengths that follow from this limit: 16777195 is limitText
  // plus one byte, so the limit is 16777194. Change the numbers in the table along with the
  // constant.
  const std::string limitText(ranvik::kMaxRecordTextBytes, 'x');
  // Each half is within the limit on its own, but two of them make 2 * 8388598 = 16777196 bytes,
  // two above it, so only the check of the sum can refuse them.
  const std::string halfText(ranvik::kMaxRecordTextBytes / 2 + 1, 'x');
  const RefusedCase cases[] = {
      {"short address", kGood + "1.2.3,1.2.3.4,a,b\n", "line 2: ", "\"1.2.3\" is no IPv4 address"},
      {"octet above 255", kGood + "1.0.0.0,256.0.0.1,a,b\n", "line 2: ", "is no IPv4 address"},
      {"letters", "x.0.0.0,1.0.0.0,a,b\n", "line 1: ", "is no IPv4 address"},
      {"start above end", kGood + "2.0.0.0,1.0.0.0,a,b\n", "line 2: ", "start IP lies above the end IP"},
      {"out of order", "5.0.0.0,5.0.0.9,a,b\n3.0.0.0,3.0.0.9,a,b\n", "line 2: ", "ascending order"},
      {"overlap", kGood + "0.255.0.0,1.0.0.0,a,b\n", "line 2: ", "overlaps"},
      {"version range", kGood + "1.0.0.0,255.255.255.0,a,b\n", "line 2: ", "version record"},
      {"three fields", kGood + "\n1.0.0.0,1.0.0.1,a\n", "line 3: ", "expected 4 fields"},
      {"not in GBK", kGood + "1.0.0.0,1.0.0.1,\xF0\x9F\x98\x80,b\n", "line 2: ", "GBK lacks"},
      {"no UTF-8", kGood + "1.0.0.0,1.0.0.1,a,\xFF\n", "line 2: ", "no UTF-8"},
      {"NUL in a text", kGood + std::string("1.0.0.0,1.0.0.1,a\0b,c\n", 22), "line 2: ", "NUL byte"},
      {"quote not closed", kGood + "1.0.0.0,1.0.0.1,\"a\n\nb\n", "line 2: ", "a quoted field that is not closed"},
      {"quote not closed, closed by a later row's quote", kGood + "1.0.0.0,1.0.0.1,\"a,b\n1.0.0.2,1.0.0.3,\"c\",d\n",
       "line 2: ", "not closed on this line: the quote that closes it, on line 3, has text behind it"},
      {"text after a closing quote", kGood + "1.0.0.0,1.0.0.1,\"a\"b,c\n", "line 2: ", "text after a closing quote"},
      {"stray quote", kGood + "1.0.0.0,1.0.0.1,a\"b,c\n", "line 2: ", "quote inside"},
      {"lines ended by CR alone", "0.0.0.0,0.255.255.255,a,b\r\r1.0.0.0,1.0.0.1,a\r", "line 3: ", "expected 4 fields"},
      {"lines counted inside a quoted field", "0.0.0.0,0.255.255.255,\"a\rb\r\nc\",d\r1.0.0.0\r",
       "line 4: ", "expected 4 fields"},
      {"gap between rows", kGood + "1.0.0.1,255.255.254.255,c,d\n",
       "line 2: ", "a gap between the range of the row above and this one: 1.0.0.0-1.0.0.0 lie in no range"},
      {"gap below the version record", kGood + "\n1.0.0.0,255.255.253.255,c,d\n", "line 3: ",
       "a gap between this range and the version record's range 255.255.255.0-255.255.255.255: "
       "255.255.254.0-255.255.254.255 lie in no range"},
      {"no rows", "", "", "no rows"},
      {"only blank lines", "\xEF\xBB\xBF\r\n\n\r", "", "no rows"},
      {"country text too long", kGood + "1.0.0.0,255.255.254.255," + limitText + "x,\n",
       "line 2: ", "the country text is 16777195 bytes long in GBK, too long for the format"},
      {"area text too long", "0.0.0.0,255.255.254.255,a," + limitText + "x\n",
       "line 1: ", "the area text is 16777195 bytes long in GBK"},
      {"texts too long together", "0.0.0.0,255.255.254.255," + halfText + "," + halfText + "\n",
       "line 1: ", "the country and area texts are 16777196 bytes long in GBK"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BuildRecord> records;
    std::vector<std::string> origins;
    const Status status = RecordsFromCsv(c.csv, nullptr, &records, &origins);
    ASSERT_FALSE(status.ok());
    // An empty where is found at position 0 of any message, so for texts without rows this check
    // passes and the fragment alone decides. The substr keeps the failure output short.
    EXPECT_EQ(status.message().find(c.where), 0u) << status.message().substr(0, 200);
    EXPECT_NE(status.message().find(c.fragment), std::string::npos) << status.message().substr(0, 200);
  }
  // Texts that reach the limit together are taken.
  std::vector<BuildRecord> records;
  std::vector<std::string> origins;
  // One byte of country and 16777193 of area make exactly 16777194, so the limit itself is still
  // allowed.
  EXPECT_TRUE(
      RecordsFromCsv("0.0.0.0,255.255.254.255,x," + limitText.substr(1) + "\n", nullptr, &records, &origins).ok());
}

}  // namespace
}  // namespace ranvik_cli

#endif  // ranvik_PATH
