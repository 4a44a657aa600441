// End to end: `ranvik diff OLD NEW` in its text, CSV and JSON forms.
#include <gtest/gtest.h>


#include <string>
#include <vector>

#include "tests/support/database_files.h"
#include "tests/support/ranvik_fixtures.h"

namespace ranvik_test {
namespace {

// The two releases of the fixtures: a range split with one half changed, an
// area changed, and two ranges merged, which changes the area of one.
class RanvikDiffTest : public ::testing::Test {
 protected:
  // GoogleTest makes a new fixture object for each test, so every TEST_F below compares a freshly
  // built pair of releases. The dates differ as well as the CSV texts, so the two version records
  // differ too, yet no test here expects a row for them.
  void SetUp() override {
    older_ = BuildRelease(folder_, "older", kOlderCsv, "2026-11-20");
    newer_ = BuildRelease(folder_, "newer", kNewerCsv, "2026-12-20");
  }

  // Both releases are built in this one folder, so they need the different names that SetUp
  // passes.
  TempFolder folder_;
  std::string older_;
  std::string newer_;
};

TEST_F(RanvikDiffTest, TextShowsEachRangeWithBothLocationsAndTheCounts) {
  EXPECT_EQ(RanvikOk({"diff", older_, newer_}),
            "# kind\trange\told country\told area\tnew country\tnew area\n"
            "changed\t1.0.2.0-1.0.3.255\t中国\t福建省电信\t中国\t福建省联通\n"
            "changed\t1.0.4.0-1.0.7.255\t日本\t东京\t日本\t大阪\n"
            "changed\t1.0.8.0-1.0.8.255\t美国\t骨干网, 北美\t美国\t\n"
            "# inserted 0 ranges (0 addresses), deleted 0 ranges (0 addresses), changed 3 ranges (1792 addresses)\n");
  // The version records are no locations; a release has no differences with itself.
  EXPECT_EQ(RanvikOk({"diff", newer_, newer_}),
            "# kind\trange\told country\told area\tnew country\tnew area\n"
            "# inserted 0 ranges (0 addresses), deleted 0 ranges (0 addresses), changed 0 ranges (0 addresses)\n");
}

TEST_F(RanvikDiffTest, CsvHasOneRowARangeInUtf8) {
  // The old area of the last row holds a comma, so that field must be quoted to stay one column.
  // This form has no counts line, which leaves nothing but the header and the rows.
  EXPECT_EQ(RanvikOk({"diff", "--csv", older_, newer_}),
            "kind,start IP,end IP,old country,old area,new country,new area\n"
            "changed,1.0.2.0,1.0.3.255,中国,福建省电信,中国,福建省联通\n"
            "changed,1.0.4.0,1.0.7.255,日本,东京,日本,大阪\n"
            "changed,1.0.8.0,1.0.8.255,美国,\"骨干网, 北美\",美国,\n");
}

TEST_F(RanvikDiffTest, JsonHasTheCountsAndTheRanges) {
  // The option stands after the files here and before them in the CSV test, so both orders must
  // keep working.
  EXPECT_EQ(
      RanvikOk({"diff", older_, newer_, "--json"}),
      "{\"counts\":{\"inserted\":{\"ranges\":0,\"addresses\":0},\"deleted\":{\"ranges\":0,\"addresses\":0},"
      "\"changed\":{\"ranges\":3,\"addresses\":1792}},\"ranges\":["
      "{\"kind\":\"changed\",\"start\":\"1.0.2.0\",\"end\":\"1.0.3.255\","
      "\"old\":{\"country\":\"中国\",\"area\":\"福建省电信\"},\"new\":{\"country\":\"中国\",\"area\":\"福建省联通\"}},"
      "{\"kind\":\"changed\",\"start\":\"1.0.4.0\",\"end\":\"1.0.7.255\","
      "\"old\":{\"country\":\"日本\",\"area\":\"东京\"},\"new\":{\"country\":\"日本\",\"area\":\"大阪\"}},"
      "{\"kind\":\"changed\",\"start\":\"1.0.8.0\",\"end\":\"1.0.8.255\","
      "\"old\":{\"country\":\"美国\",\"area\":\"骨干网, 北美\"},\"new\":{\"country\":\"美国\",\"area\":\"\"}}]}\n");
}

// Addresses that only one release covers: below the first range and in a
// gap. Texts with quotes, a backslash and a tab show how each form keeps them.
TEST(RanvikDiffFormsTest, InsertedAndDeletedRangesInEveryForm) {
  TempFolder folder;
  // Addresses 0x100-0x1FF have the same location in both releases and give no row, so of the newer
  // 0x100-0x2FF only 0x200-0x2FF is inserted. Neither release covers 0x300-0x3FF, which gives no
  // row either.
  const std::string older = WriteDatabase(folder.Child("older.dat"), {{0x00000000, 0x000000FF, "a", "x"},
                                                                      {0x00000100, 0x000001FF, "b", ""},
                                                                      {0x0A000000, 0x0A0000FF, "V", "20261120"}});
  const std::string newer = WriteDatabase(folder.Child("newer.dat"), {{0x00000100, 0x000002FF, "b", ""},
                                                                      {0x00000400, 0x000004FF, "c", "q\"b\\s\tt"},
                                                                      {0x0A000000, 0x0A0000FF, "V", "20261220"}});
  // A side without a record shows "-", while an empty area stays an empty field. The tab inside
  // the text is written as a backslash and a "t", since a raw one would look like a column break;
  // the quote and the backslash stay as they are.
  EXPECT_EQ(RanvikOk({"diff", older, newer}),
            "# kind\trange\told country\told area\tnew country\tnew area\n"
            "deleted\t0.0.0.0-0.0.0.255\ta\tx\t-\t-\n"
            "inserted\t0.0.2.0-0.0.2.255\t-\t-\tb\t\n"
            "inserted\t0.0.4.0-0.0.4.255\t-\t-\tc\tq\"b\\s\\tt\n"
            "# inserted 2 ranges (512 addresses), deleted 1 ranges (256 addresses), changed 0 ranges (0 addresses)\n");
  // Here a missing side and an empty text look alike, so the kind column has to tell them apart.
  // The quote is doubled inside a quoted field, and the tab is kept raw.
  EXPECT_EQ(RanvikOk({"diff", older, newer, "--csv"}),
            "kind,start IP,end IP,old country,old area,new country,new area\n"
            "deleted,0.0.0.0,0.0.0.255,a,x,,\n"
            "inserted,0.0.2.0,0.0.2.255,,,b,\n"
            "inserted,0.0.4.0,0.0.4.255,,,c,\"q\"\"b\\s\tt\"\n");
  // A missing side is null, distinct from a record whose area is "".
  EXPECT_EQ(
      RanvikOk({"diff", older, newer, "--json"}),
      "{\"counts\":{\"inserted\":{\"ranges\":2,\"addresses\":512},\"deleted\":{\"ranges\":1,\"addresses\":256},"
      "\"changed\":{\"ranges\":0,\"addresses\":0}},\"ranges\":["
      "{\"kind\":\"deleted\",\"start\":\"0.0.0.0\",\"end\":\"0.0.0.255\",\"old\":{\"country\":\"a\",\"area\":\"x\"},"
      "\"new\":null},"
      "{\"kind\":\"inserted\",\"start\":\"0.0.2.0\",\"end\":\"0.0.2.255\",\"old\":null,"
      "\"new\":{\"country\":\"b\",\"area\":\"\"}},"
      "{\"kind\":\"inserted\",\"start\":\"0.0.4.0\",\"end\":\"0.0.4.255\",\"old\":null,"
      "\"new\":{\"country\":\"c\",\"area\":\"q\\\"b\\\\s\\tt\"}}]}\n");
}

TEST(RanvikDiffFormsTest, ATextThatIsNoGbkIsRefusedInCsvAndJsonOnly) {
  TempFolder folder;
  const std::string older = WriteDatabase(folder.Child("older.dat"), {{0, 9, "a", ""}, {10, 20, "V", "20261120"}});
  // The lead byte 0x81 ends the country without a second byte. The range must differ from the
  // older release's "a", so that the diff has to write this text.
  const std::string odd = WriteDatabase(folder.Child("odd.dat"), {{0, 9, "\x81", ""}, {10, 20, "V", "20261220"}});
  // Only the exit status is checked, not how the text form shows the byte.
  EXPECT_EQ(Ranvik({"diff", older, odd}).exitStatus, 0);
  for (const char* form : {"--csv", "--json"}) {
    // Two databases are read, so the message must name the file that holds the text as well as its
    // range.
    ExpectRanvikFails({"diff", form, older, odd}, "odd.dat: the range 0.0.0.0-0.0.0.9: a text is no GBK");
  }
}

}  // namespace
}  // namespace ranvik_test

