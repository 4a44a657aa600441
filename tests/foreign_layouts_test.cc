// The layouts of other tools that the tests lay releases out in: each gives
// a valid database that our reader reads as the very records it was given,
// in bytes that our builder does not make, and shaped as its layout says.
#include "tests/support/foreign_layouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "client/apply_patch.h"
#include "database/database_format.h"
#include "database/little_endian.h"
#include "database/ranvik_reader.h"
#include "tests/support/database_files.h"
#include "tests/support/patch_fixtures.h"
#include "tests/support/temp_folder.h"

namespace ranvik_test {
namespace {

// Texts that are tails of others ("电信" of "福建省电信", "福州市" of
// "福建省福州市"), a repeated location, texts that may not stand inline,
// empty texts, and the version record.
std::vector<BuildRecord> Records() {
  return {
      {0, 99, Gbk("中国"), Gbk("福建省电信")},
      {100, 199, Gbk("中国"), Gbk("电信")},
      {200, 299, Gbk("福建省福州市"), Gbk("联通")},
      {300, 399, Gbk("福州市"), Gbk("福建省联通")},
      {400, 499, Gbk("中国"), Gbk("福建省电信")},
      {500, 599, "\x01 leads with a full redirect marker", "\x02 leads with a text redirect marker"},
      {600, 699, "\x02 too", "\x01 may stand inline in an area"},
      {700, 799, "", ""},
      {800, 899, Gbk("福建省电信"), ""},
      {900, 0xFFFFFFFF, "IANA", ranvik::DateText(2026, 1, 5, ranvik::DateForm::kWritten) + Gbk("IP数据")},
  };
}

std::string LayOut(ForeignLayout layout, const std::vector<BuildRecord>& records) {
  std::string bytes;
  const ranvik::Status laid = LayOutForeign(layout, records, &bytes);
  EXPECT_TRUE(laid.ok()) << laid.message();
  return bytes;
}

// How a file's records are stored, read from its bytes.
struct Shape {
  std::vector<uint32_t> recordOffsets;  // in index order
  std::vector<uint32_t> textTargets;    // of every text redirect
  size_t fullRedirects = 0;
};

Shape ShapeOf(const std::string& bytes, uint32_t recordCount) {
  const auto at = [&bytes](uint32_t offset) { return reinterpret_cast<const uint8_t*>(bytes.data()) + offset; };
  Shape shape;
  for (uint32_t k = 1; k <= recordCount; ++k) {
    shape.recordOffsets.push_back(RecordOffset(bytes, k));
    uint32_t field = shape.recordOffsets.back() + 4;
    if (*at(field) == ranvik::kFullRedirect) {
      ++shape.fullRedirects;
      field = ranvik::LoadLE24(at(field + 1));
    }
    for (int i = 0; i < 2; ++i) {
      if (*at(field) == ranvik::kTextRedirect) {
        shape.textTargets.push_back(ranvik::LoadLE24(at(field + 1)));
        field += ranvik::kRedirectSize;
      } else {
        field += static_cast<uint32_t>(std::strlen(reinterpret_cast<const char*>(at(field)))) + 1;
      }
    }
  }
  return shape;
}

const struct {
  ForeignLayout layout;
  std::function<void(const Shape&, const std::string& bytes)> expectShape;
} kShapes[] = {
    {ForeignLayout::kSharedTails,
     [](const Shape& shape, const std::string& bytes) {
       EXPECT_EQ(shape.fullRedirects, 0u);
       // Some field reaches into the middle of a longer text.
       EXPECT_TRUE(std::any_of(shape.textTargets.begin(), shape.textTargets.end(),
                               [&bytes](uint32_t target) { return bytes[target - 1] != '\0'; }));
     }},
    {ForeignLayout::kTextsAhead,
     [](const Shape& shape, const std::string&) {
       EXPECT_EQ(shape.fullRedirects, 0u);
       EXPECT_EQ(shape.textTargets.size(), 2 * shape.recordOffsets.size());
       EXPECT_LT(*std::max_element(shape.textTargets.begin(), shape.textTargets.end()),
                 *std::min_element(shape.recordOffsets.begin(), shape.recordOffsets.end()));
     }},
    {ForeignLayout::kReversedRecords,
     [](const Shape& shape, const std::string&) {
       EXPECT_GT(shape.fullRedirects, 0u);
       EXPECT_TRUE(std::is_sorted(shape.recordOffsets.rbegin(), shape.recordOffsets.rend()));
       EXPECT_GT(shape.recordOffsets.front(), shape.recordOffsets.back());
     }},
};

class ForeignLayoutTest : public ::testing::TestWithParam<ForeignLayout> {};

TEST_P(ForeignLayoutTest, ReadsAsTheRecordsItWasGivenInOtherBytes) {
  const std::vector<BuildRecord> records = Records();
  const std::string bytes = LayOut(GetParam(), records);
  TempFolder folder;
  WriteFile(folder.Child("foreign.dat"), bytes);
  const auto reader = OpenReader(folder.Child("foreign.dat"));
  ASSERT_NE(reader, nullptr);
  ASSERT_EQ(reader->GetInfo().recordCount, records.size());
  EXPECT_EQ(reader->GetInfo().version, 20260105u);
  const std::vector<ranvik::LocateResult> read = ranvik::RecordList(*reader);
  EXPECT_EQ(Owned(read), records);

  const std::string ours = BuildBytes(records);
  EXPECT_NE(bytes, ours);
  // The records read back make our own layout again, as a client lays them out.
  std::string rebuilt;
  ASSERT_TRUE(ranvik::BuildDatabase(read, &rebuilt).ok());
  EXPECT_TRUE(rebuilt == ours);

  for (const auto& shape : kShapes) {
    if (shape.layout == GetParam()) shape.expectShape(ShapeOf(bytes, reader->GetInfo().recordCount), bytes);
  }
}

TEST_P(ForeignLayoutTest, AVersionRecordAloneIsAValidDatabase) {
  const std::vector<BuildRecord> records = {Records().back()};
  TempFolder folder;
  WriteFile(folder.Child("one.dat"), LayOut(GetParam(), records));
  const auto reader = OpenReader(folder.Child("one.dat"));
  ASSERT_NE(reader, nullptr);
  ASSERT_EQ(reader->GetInfo().recordCount, 1u);
  EXPECT_EQ(Owned({reader->GetRecord(1)}), records);
}

TEST_P(ForeignLayoutTest, RefusesWhatTheFormatCannotHold) {
  std::string bytes = "earlier bytes";
  EXPECT_TRUE(LayOutForeign(GetParam(), {}, &bytes).IsInvalidArgument());
  EXPECT_TRUE(bytes.empty());
  // A text of 16 MiB puts the second record, or its text, beyond 24-bit offsets.
  const std::string huge(ranvik::kOffsetLimit, 'x');
  bytes = "earlier bytes";
  EXPECT_TRUE(LayOutForeign(GetParam(), {{0, 9, "A", huge}, {10, 0xFFFFFFFF, "B", huge}}, &bytes).IsTooLarge());
  EXPECT_TRUE(bytes.empty());
}

INSTANTIATE_TEST_SUITE_P(Layouts, ForeignLayoutTest, ::testing::ValuesIn(kForeignLayouts),
                         [](const ::testing::TestParamInfo<ForeignLayout>& info) { return NameOf(info.param); });

}  // namespace
}  // namespace ranvik_test
