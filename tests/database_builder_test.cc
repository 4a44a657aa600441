#include "database/database_builder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "database/database_format.h"
#include "database/ranvik_reader.h"
#include "tests/support/database_files.h"
#include "tests/support/temp_folder.h"

namespace ranvik_test {
namespace {

using ranvik::BuildDatabase;
using ranvik::DateForm;
using ranvik::DateText;

TEST(DatabaseBuilderTest, RandomRecordsReadBackUnchanged) {
  std::mt19937 random(7);
  // GBK texts among them: 中国 and 本地网络.
  const char* const kTexts[] = {"",         "a",         "\xD6\xD0\xB9\xFA",
                                "\x01lead", "\x02lead", "\xB1\xBE\xB5\xD8\xCD\xF8\xC2\xE7"};
  std::vector<BuildRecord> records;
  uint32_t start = 0;
  for (int i = 0; i < 2000; ++i) {
    const uint32_t length = random() % 1000 + 1;
    records.push_back({start, start + length - 1, kTexts[random() % 6], kTexts[random() % 6]});
    start += length;
  }
  records.push_back({start, 0xFFFFFFFF, "IANA", DateText(2026, 6, 30, DateForm::kCompact)});

  TempFolder folder;
  const std::string path = WriteDatabase(folder.Child("r.dat"), records);
  const auto opened = OpenReader(path);
  ASSERT_NE(opened, nullptr);
  const ranvik::RanvikReader& reader = *opened;
  ASSERT_EQ(reader.GetInfo().recordCount, records.size());
  EXPECT_EQ(reader.GetInfo().version, 20260630u);
  for (uint32_t k = 1; k <= records.size(); ++k) {
    const ranvik::LocateResult r = reader.GetRecord(k);
    const BuildRecord& expected = records[k - 1];
    ASSERT_EQ(r.startIP, expected.startIP) << k;
    ASSERT_EQ(r.endIP, expected.endIP) << k;
    ASSERT_EQ(r.country, expected.country) << k;
    ASSERT_EQ(r.area, expected.area) << k;
  }

  // The records as the reader hands them out, texts in its file, build the same file.
  std::vector<ranvik::LocateResult> views;
  for (uint32_t k = 1; k <= records.size(); ++k) views.push_back(reader.GetRecord(k));
  std::string again;
  ASSERT_TRUE(BuildDatabase(views, &again).ok());
  EXPECT_EQ(again, ReadFile(path));
}

// Records as views whose equal texts lie in one place for some records and
// in copies of their own for others, as readers of other tools' layouts hand
// them out, build the file that the same records as values build.
TEST(DatabaseBuilderTest, ViewsBuildTheFileOfTheirTextsWhereverTheTextsLie) {
  std::vector<BuildRecord> records;
  for (uint32_t i = 0; i < 20000; ++i) {
    records.push_back({2 * i, 2 * i + 1, "C" + std::to_string(i % 5000 % 13), "A" + std::to_string(i % 5000)});
  }
  // Each country text in one place, as a file's redirects give them; the area
  // text in its location's first record, or in every third record its own.
  std::vector<ranvik::LocateResult> views;
  for (uint32_t i = 0; i < records.size(); ++i) {
    const char* country = records[i % 5000 % 13].country.c_str();
    const char* area = records[i % 3 == 0 ? i : i % 5000].area.c_str();
    views.push_back({records[i].startIP, records[i].endIP, country, area});
  }
  std::string fromValues;
  std::string fromViews;
  ASSERT_TRUE(BuildDatabase(records, &fromValues).ok());
  ASSERT_TRUE(BuildDatabase(views, &fromViews).ok());
  EXPECT_EQ(fromViews, fromValues);
}

TEST(DatabaseBuilderTest, RefusesWhatTheFormatCannotHold) {
  std::string file = "earlier bytes";
  const ranvik::Status none = BuildDatabase(std::vector<BuildRecord>{}, &file);
  EXPECT_TRUE(none.IsInvalidArgument()) << none.message();
  EXPECT_TRUE(file.empty());

  // Distinct long texts push the records past the 24-bit offsets.
  std::vector<BuildRecord> records;
  for (uint32_t i = 0; i < 20; ++i) records.push_back({i, i, std::string(1 << 20, static_cast<char>('a' + i)), ""});
  size_t failed = records.size();
  const ranvik::Status tooLarge = BuildDatabase(records, &file, &failed);
  EXPECT_TRUE(tooLarge.IsTooLarge()) << tooLarge.message();
  ASSERT_LT(failed, records.size());
  EXPECT_EQ(tooLarge.message(), "record " + std::to_string(failed + 1) + " lies beyond the first 16 MiB of the file");
  EXPECT_TRUE(file.empty());
}

TEST(DatabaseBuilderTest, ARecordStandingFirstHoldsTextsUpToTheLimit) {
  // Texts that begin with a redirect marker are stored apart: the largest record.
  const size_t countrySize = ranvik::kMaxRecordTextBytes / 2;
  for (const size_t extra : {0, 1}) {
    const std::vector<BuildRecord> records = {
        {0, 0, "\x02" + std::string(countrySize - 1, 'c'),
         "\x02" + std::string(ranvik::kMaxRecordTextBytes - countrySize - 1 + extra, 'a')}};
    std::string file;
    const ranvik::Status built = BuildDatabase(records, &file);
    EXPECT_EQ(built.ok(), extra == 0) << built.message();
  }
}

}  // namespace
}  // namespace ranvik_test
