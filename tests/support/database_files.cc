/*
 * Builds the databases that tests work on and reads or patches their raw bytes. Records go through
 * BuildBytes into a file, which OpenReader can open; the offset helpers start from the header's
 * first field and follow the index to a record. Conversion and build errors are recorded as test
 * failures, and the helper still returns.
 */
#include "tests/support/database_files.h"

#include <gtest/gtest.h>

#include "database/database_format.h"
#include "database/little_endian.h"
#include "platform/charset.h"
#include "platform/utf.h"
#include "tests/support/temp_folder.h"

namespace ranvik_test {

std::string BuildBytes(const std::vector<BuildRecord>& records) {
  std::string bytes;
  const ranvik::Status built = ranvik::BuildDatabase(records, &bytes);
  EXPECT_TRUE(built.ok()) << built.message();
  return bytes;
}

std::string WriteDatabase(const std::string& path, const std::vector<BuildRecord>& records) {
  WriteFile(path, BuildBytes(records));
  return path;
}

std::u16string Wide(const std::string& path) { return platform::Utf16FromUtf8(path); }

std::string Gbk(const std::string& utf8) {
  std::string gbk;
  const ranvik::Status converted = platform::GbkFromUtf8(utf8, &gbk);
  EXPECT_TRUE(converted.ok()) << converted.message();
  return gbk;
}

std::unique_ptr<ranvik::RanvikReader> OpenReader(const std::string& path) {
  std::unique_ptr<ranvik::RanvikReader> reader;
  const ranvik::Status opened = ranvik::RanvikReader::Open(Wide(path), ranvik::FileAccess::kRead, &reader);
  EXPECT_TRUE(opened.ok()) << opened.message();
  return reader;
}

std::vector<BuildRecord> SampleRelease(uint32_t count, int year, int month, int day, ranvik::DateForm form) {
  static const char* const kCountries[] = {"\xD6\xD0\xB9\xFA", "\xC3\xC0\xB9\xFA", "\xC8\xD5\xB1\xBE", "Local"};
  // GBK: 电信, 联通, the empty text, 本地网络.
  static const char* const kAreas[] = {"\xB5\xE7\xD0\xC5", "\xC1\xAA\xCD\xA8", "", "\xB1\xBE\xB5\xD8\xCD\xF8\xC2\xE7"};
  std::vector<BuildRecord> records;
  // count must be at least 1. For 400 the step is 10737418, so record 0 covers 0 to 10737417.
  const uint32_t step = 0xFFFFFFFFu / count;
  for (uint32_t i = 0; i + 1 < count; ++i) {
    records.push_back({i * step, (i + 1) * step - 1, kCountries[i % 4], kAreas[(i / 4) % 4]});
  }
  // The last record runs to 0xFFFFFFFF and so takes up the remainder of the division; the ranges
  // leave no gap.
  records.push_back({(count - 1) * step, 0xFFFFFFFFu, "IANA",
                     ranvik::DateText(year, month, day, form) + "IP\xCA\xFD\xBE\xDD"});
  return records;
}

const std::vector<std::string> kMonthlyVersions = {"20260101", "20260202", "20260303", "20260404"};

std::vector<BuildRecord> MonthlyRelease(size_t k, uint32_t count, size_t spacing) {
  const int month = static_cast<int>(k) + 1;
  std::vector<BuildRecord> records = SampleRelease(count, 2026, month, month);
  // The bound leaves out the last record, which carries the release date.
  for (size_t i = k + 1; i + 1 < records.size(); i += spacing) records[i].country = "Release " + kMonthlyVersions[k];
  return records;
}

// No bounds check: all four bytes from offset on must lie inside the string.
uint32_t GetLE32(const std::string& bytes, size_t offset) {
  return ranvik::LoadLE32(reinterpret_cast<const uint8_t*>(bytes.data()) + offset);
}

void SetLE32(std::string* bytes, size_t offset, uint32_t value) {
  ranvik::StoreLE32(reinterpret_cast<uint8_t*>(&(*bytes)[offset]), value);
}

void SetLE24(std::string* bytes, size_t offset, uint32_t value) {
  ranvik::StoreLE24(reinterpret_cast<uint8_t*>(&(*bytes)[offset]), value);
}

// k counts from 1; 0 would wrap around.
uint32_t EntryOffset(const std::string& bytes, uint32_t k) {
  return GetLE32(bytes, 0) + (k - 1) * ranvik::kIndexEntrySize;
}

// An index entry holds a 4-byte value and then the record's 3-byte offset, hence the 4.
uint32_t RecordOffset(const std::string& bytes, uint32_t k) {
  return ranvik::LoadLE24(reinterpret_cast<const uint8_t*>(bytes.data()) + EntryOffset(bytes, k) + 4);
}

}  // namespace ranvik_test
