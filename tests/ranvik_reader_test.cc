#include "database/ranvik_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <random>
#include <string>
#include <vector>

#include "database/little_endian.h"
#include "database/parse_ipv4.h"
#include "tests/support/database_files.h"
#include "tests/support/plain_index_search.h"
#include "tests/support/temp_folder.h"

namespace ranvik_test {
namespace {

using ranvik::DateForm;
using ranvik::DateText;
using ranvik::LocateResult;
using ranvik::RanvikReader;

const std::string kChina = "\xD6\xD0\xB9\xFA";
const std::string kJapan = "\xC8\xD5\xB1\xBE";
const std::string kTelecom = "\xB5\xE7\xD0\xC5";
const std::string kUnicom = "\xC1\xAA\xCD\xA8";

// A file laid out by hand: the 8-byte header, then `body` from offset 8, then
// one index entry per (start IP, record offset) pair.
std::string HandMade(const std::string& body, const std::vector<std::pair<uint32_t, uint32_t>>& entries) {
  std::string file(8, '\0');
  file += body;
  const uint32_t first = static_cast<uint32_t>(file.size());
  for (const auto& entry : entries) {
    ranvik::AppendLE(&file, entry.first, 4);
    ranvik::AppendLE(&file, entry.second, 3);
  }
  SetLE32(&file, 0, first);
  SetLE32(&file, 4, first + static_cast<uint32_t>(entries.size() - 1) * 7);
  return file;
}

class ReaderTest : public ::testing::Test {
 protected:
  // Writes the bytes as a database file and opens a reader on it.
  RanvikReader& Open(const std::string& bytes) {
    const std::string path = folder_.Child("db" + std::to_string(readers_.size()) + ".dat");
    WriteFile(path, bytes);
    readers_.emplace_back(new RanvikReader(Wide(path).c_str()));
    return *readers_.back();
  }

  std::string Path(const std::string& name) const { return folder_.Child(name); }

  TempFolder folder_;
  std::vector<std::unique_ptr<RanvikReader>> readers_;
};

void ExpectFallback(const LocateResult* record) {
  EXPECT_EQ(record->startIP, 0u);
  EXPECT_EQ(record->endIP, 0u);
  EXPECT_STREQ(record->country, "");
  EXPECT_STREQ(record->area, "");
}

void ExpectRecord(const LocateResult* record, uint32_t start, uint32_t end, const std::string& country,
                  const std::string& area) {
  EXPECT_EQ(record->startIP, start);
  EXPECT_EQ(record->endIP, end);
  EXPECT_EQ(record->country, country);
  EXPECT_EQ(record->area, area);
}

TEST_F(ReaderTest, ValidityRulesInTheirOrder) {
  const std::string good = BuildBytes(SampleRelease(3, 2026, 12, 20));
  std::string notMultipleOfSeven = good;
  SetLE32(&notMultipleOfSeven, 0, GetLE32(good, 0) + 1);
  std::string lastEntryShort = good;  // index of 14 bytes whose last entry ends 1 byte early
  lastEntryShort.push_back('\0');
  const struct {
    const char* name;
    std::string bytes;
    bool valid;
  } kCases[] = {
      {"empty", "", false},
      {"8 bytes", std::string("\x01\x00\x00\x00\x01\x00\x00\x00", 8), false},
      // 9 bytes: the one entry at offset 2 overlaps the header and is the last 7 bytes.
      {"9 bytes", std::string("\x02\x00\x00\x00\x02\x00\x00\x00\x00", 9), true},
      {"index length not a multiple of 7", notMultipleOfSeven, false},
      {"last entry not at the end", lastEntryShort, false},
      {"sample", good, true},
  };
  for (const auto& c : kCases) {
    RanvikReader& reader = Open(c.bytes);
    EXPECT_EQ(reader.IsValid(), c.valid) << c.name;
    if (!c.valid) {
      EXPECT_EQ(reader.GetInfo().version, 0u) << c.name;
      ExpectFallback(reader.GetRecord(1));
      ExpectFallback(reader.Locate(0x01020304u));
      ExpectFallback(reader.Locate("1.2.3.4"));
    }
  }
}

TEST_F(ReaderTest, MissingFileAndFolderAreInvalid) {
  RanvikReader missing(Wide(Path("missing.dat")).c_str());
  EXPECT_FALSE(missing.IsValid());
  ExpectFallback(missing.GetRecord(1));
  RanvikReader folder(Wide(folder_.path()).c_str());
  EXPECT_FALSE(folder.IsValid());
}

TEST_F(ReaderTest, NineByteFileReadsWithinItsBounds) {
  // The entry at 2 gives start IP 0x00020000 and record offset 0; the end IP
  // is then the header's first field and the location a text redirect to 0.
  RanvikReader& reader = Open(std::string("\x02\x00\x00\x00\x02\x00\x00\x00\x00", 9));
  ASSERT_TRUE(reader.IsValid());
  EXPECT_EQ(reader.GetInfo().recordCount, 1u);
  ExpectRecord(reader.GetRecord(1), 0x00020000, 2, "\x02", "");
}

TEST_F(ReaderTest, EveryLocationForm) {
  const std::string date = DateText(2026, 12, 20, DateForm::kWritten);
  const std::vector<BuildRecord> records = {
      {10, 19, kChina, kTelecom},   // 1: both texts inline
      {20, 29, kChina, kTelecom},   // 2: full redirect to a location that starts inline
      {30, 39, kChina, kUnicom},    // 3: country by text redirect, area inline
      {40, 49, kChina, kUnicom},    // 4: full redirect to a location that starts with a text redirect
      {50, 59, kJapan, kTelecom},   // 5: country inline, area by text redirect
      {60, 69, "", ""},             // 6: two empty texts
      {70, 79, "\x02x", "\x02y"},   // 7: texts that cannot stand inline, stored apart
      {80, 0xFFFFFFFF, "IANA", date + "IP\xCA\xFD\xBE\xDD"},
  };
  const std::string bytes = BuildBytes(records);
  const char kExpectedFirstByte[] = {kChina[0], 0x01, 0x02, 0x01, kJapan[0], 0x00, 0x02, 'I'};
  for (uint32_t k = 1; k <= records.size(); ++k) {
    EXPECT_EQ(bytes[RecordOffset(bytes, k) + 4], kExpectedFirstByte[k - 1]) << k;
  }
  // Record 4's redirect target begins with a text redirect: its area lies 4 bytes further.
  const uint32_t target = ranvik::LoadLE24(reinterpret_cast<const uint8_t*>(bytes.data()) + RecordOffset(bytes, 4) + 5);
  EXPECT_EQ(bytes[target], '\x02');
  EXPECT_EQ(bytes.substr(target + 4, kUnicom.size()), kUnicom);

  RanvikReader& reader = Open(bytes);
  ASSERT_TRUE(reader.IsValid());
  EXPECT_EQ(reader.GetInfo().recordCount, records.size());
  EXPECT_EQ(reader.GetInfo().version, 20261220u);
  for (uint32_t k = 1; k <= records.size(); ++k) {
    const BuildRecord& r = records[k - 1];
    ExpectRecord(reader.GetRecord(k), r.startIP, r.endIP, r.country, r.area);
  }
}

TEST_F(ReaderTest, RecordNumbersOutsideTheIndexGiveTheFallback) {
  RanvikReader& reader = Open(BuildBytes(SampleRelease(5, 2026, 1, 2)));
  ASSERT_TRUE(reader.IsValid());
  ExpectFallback(reader.GetRecord(0));
  ExpectFallback(reader.GetRecord(6));
  ExpectFallback(reader.GetRecord(0xFFFFFFFF));
  EXPECT_EQ(reader.GetRecord(5)->country, std::string("IANA"));
}

TEST_F(ReaderTest, DateFormsAndMissingDate) {
  const struct {
    std::string area;
    uint32_t version;
  } kCases[] = {
      {DateText(2026, 3, 4, DateForm::kWritten), 20260304},
      {DateText(2026, 3, 4, DateForm::kCompact), 20260304},
      {"no date here", 0},
  };
  for (const auto& c : kCases) {
    RanvikReader& reader = Open(BuildBytes({{0, 0xFFFFFFFF, "IANA", c.area}}));
    EXPECT_TRUE(reader.IsValid()) << c.area;
    EXPECT_EQ(reader.GetInfo().version, c.version) << c.area;
  }
}

TEST_F(ReaderTest, LocateSearchesTheIndex) {
  const std::vector<BuildRecord> records = {
      {100, 199, "a", "1"}, {200, 299, "b", "2"}, {400, 499, "c", "3"}, {500, 0xFFFFFFFF, "v", "20260101"}};
  RanvikReader& reader = Open(BuildBytes(records));
  const struct {
    uint32_t address;
    const char* country;
  } kCases[] = {
      {0, "a"},     // below the first start IP
      {100, "a"},   {199, "a"}, {200, "b"}, {299, "b"},
      {350, "b"},   // in the gap after record 2: the earlier record
      {400, "c"},   {499, "c"}, {500, "v"}, {0xFFFFFFFF, "v"},
  };
  for (const auto& c : kCases) EXPECT_STREQ(reader.Locate(c.address)->country, c.country) << c.address;
}

TEST_F(ReaderTest, LocateWithOneRecordAlwaysGivesIt) {
  RanvikReader& reader = Open(BuildBytes({{1000, 2000, "only", "20260101"}}));
  for (uint32_t address : {0u, 999u, 1000u, 5000u, 0xFFFFFFFFu}) {
    EXPECT_STREQ(reader.Locate(address)->country, "only") << address;
  }
}

TEST_F(ReaderTest, LocateByTextMatchesLocateByAddress) {
  RanvikReader& reader = Open(BuildBytes(SampleRelease(50, 2026, 5, 6)));
  for (const char* text : {"1.2.3.4", "128.0.0.1", "300.1.1.1", "255.255.255.255", "", "a"}) {
    const uint32_t start = reader.Locate(text)->startIP;
    EXPECT_EQ(start, reader.Locate(ranvik::ParseIPv4(text))->startIP) << text;
  }
}

TEST_F(ReaderTest, LookupsShareOneResultButTextsStay) {
  RanvikReader& reader = Open(BuildBytes(SampleRelease(8, 2026, 5, 6)));
  const LocateResult* first = reader.GetRecord(1);
  const char* firstCountry = first->country;
  const std::string expectedCountry = firstCountry;
  const LocateResult* second = reader.GetRecord(2);
  EXPECT_EQ(first, second);
  EXPECT_NE(second->startIP, 0u);  // the numbers are those of record 2 now
  EXPECT_EQ(firstCountry, expectedCountry);
}

// ---- Locate against the plain search over the file's index -----------------

// A release whose ranges crowd into a few /16 blocks and spread thinly over
// the rest, so that some blocks hold hundreds of start IPs and most none.
std::vector<BuildRecord> CrowdedRelease() {
  std::mt19937 random(11);
  std::vector<uint32_t> starts = {0, 1, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFEFFFF, 0xFFFF0000};
  for (int i = 0; i < 3000; ++i) starts.push_back(static_cast<uint32_t>(random()));
  for (uint32_t block : {0x0A0B0000u, 0x0A0C0000u, 0xC0A80000u}) {
    for (int i = 0; i < 700; ++i) starts.push_back(block | (random() & 0xFFFF));
  }
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  std::vector<BuildRecord> records;
  for (size_t i = 0; i < starts.size(); ++i) {
    const uint32_t end = i + 1 < starts.size() ? starts[i + 1] - 1 : 0xFFFFFFFF;
    records.push_back({starts[i], end, std::to_string(i % 50), std::to_string(i)});
  }
  records.back().area = DateText(2026, 3, 4, DateForm::kWritten);
  return records;
}

// The addresses where a search can go wrong: both ends of the address space,
// every start IP in the file and its neighbours, both sides of every /16
// boundary that a start IP lies in, and many at random.
std::vector<uint32_t> TellingAddresses(const std::string& bytes) {
  std::vector<uint32_t> addresses = {0, 0xFFFFFFFF};
  const uint32_t count = (GetLE32(bytes, 4) - GetLE32(bytes, 0)) / 7 + 1;
  for (uint32_t k = 1; k <= count && k <= 100000; ++k) {
    const uint32_t entry = EntryOffset(bytes, k);
    if (entry >= bytes.size() || bytes.size() - entry < 7) continue;
    const uint32_t start = GetLE32(bytes, entry);
    const uint32_t block = start & 0xFFFF0000;
    for (uint32_t address : {start - 1, start, start + 1, block - 1, block, block + 0xFFFF, block + 0x10000}) {
      addresses.push_back(address);
    }
  }
  std::mt19937 random(12);
  for (int i = 0; i < 100000; ++i) addresses.push_back(static_cast<uint32_t>(random()));
  return addresses;
}

TEST_F(ReaderTest, LocateGivesWhatThePlainSearchOverTheIndexGives) {
  const std::string crowded = BuildBytes(CrowdedRelease());
  const uint32_t crowdedCount = static_cast<uint32_t>(CrowdedRelease().size());
  std::string firstAboveAll = crowded;  // the first start IP is never compared
  SetLE32(&firstAboveAll, EntryOffset(crowded, 1), 0xFFFFFFF0);
  std::string outOfOrder = crowded;
  SetLE32(&outOfOrder, EntryOffset(crowded, 500), GetLE32(crowded, EntryOffset(crowded, 501)) + 1);
  std::string lastOutOfOrder = crowded;
  SetLE32(&lastOutOfOrder, EntryOffset(crowded, crowdedCount), 0);
  std::string recordsOutside = crowded;  // in order, but every tenth record lies beyond the file
  for (uint32_t k = 2; k < crowdedCount; k += 10) SetLE24(&recordsOutside, EntryOffset(crowded, k) + 4, 0xFFFFFF);
  std::string wrapped = BuildBytes(SampleRelease(6, 2026, 7, 8));  // a count near 2^32 / 7
  SetLE32(&wrapped, 0, GetLE32(wrapped, 4) + 4);
  std::string beforeTheHeader = BuildBytes(SampleRelease(4, 2026, 7, 8));
  SetLE32(&beforeTheHeader, 0, GetLE32(beforeTheHeader, 4) - 7 * 1000);

  const struct {
    const char* name;
    std::string bytes;
  } kCases[] = {
      {"crowded and sparse /16 blocks", crowded},
      {"equal start IPs", BuildBytes({{5, 9, "a", "1"}, {10, 19, "b", "2"}, {10, 29, "c", "3"}, {10, 39, "d", "4"},
                                      {0x10000, 0x1FFFF, "e", "5"}, {0x10000, 0xFFFFFFFF, "v", "20260101"}})},
      {"one record", BuildBytes({{1000, 2000, "only", "20260101"}})},
      {"two records", BuildBytes({{1000, 2000, "a", "1"}, {3000, 4000, "v", "20260101"}})},
      {"first start IP above all others", firstAboveAll},
      {"a start IP out of order", outOfOrder},
      {"last start IP out of order", lastOutOfOrder},
      {"records beyond the file", recordsOutside},
      {"first index offset above the last", wrapped},
      {"first index offset before the header", beforeTheHeader},
  };
  for (const auto& c : kCases) {
    RanvikReader& reader = Open(c.bytes);
    ASSERT_TRUE(reader.IsValid()) << c.name;
    const uint8_t* file = reinterpret_cast<const uint8_t*>(c.bytes.data());
    size_t differences = 0;
    for (uint32_t address : TellingAddresses(c.bytes)) {
      const LocateResult found = *reader.Locate(address);
      const LocateResult* expected = reader.GetRecord(PlainIndexSearch(file, c.bytes.size(), address));
      if (found.startIP != expected->startIP || found.endIP != expected->endIP ||
          found.country != expected->country || found.area != expected->area) {
        if (++differences <= 5) ADD_FAILURE() << c.name << ": address " << address;
      }
    }
    EXPECT_EQ(differences, 0u) << c.name;
  }
}

// ---- Damaged files: every read stays inside the file -----------------------

TEST_F(ReaderTest, DamagedRecordsGiveFallbackOrEmptyTexts) {
  // Body offsets count from 8. Record at 8: end IP 9, then the location.
  const std::string endIp9("\x09\x00\x00\x00", 4);
  const struct {
    const char* name;
    std::string body;
    uint32_t recordOffset;
    bool fallback;
    const char* country;
    const char* area;
  } kCases[] = {
      {"record beyond the file", endIp9 + "a\0b\0", 0x00FFFFFF, true, "", ""},
      {"full redirect beyond the file", endIp9 + std::string("\x01\xFF\xFF\x00", 4), 8, true, "", ""},
      {"country redirect beyond the file", endIp9 + std::string("\x02\xFF\xFF\x00" "b\0", 6), 8, false, "", "b"},
      {"area redirect beyond the file", endIp9 + std::string("a\0\x02\xFF\xFF\x00", 6), 8, false, "a", ""},
  };
  for (const auto& c : kCases) {
    RanvikReader& reader = Open(HandMade(c.body, {{5, c.recordOffset}}));
    ASSERT_TRUE(reader.IsValid()) << c.name;
    const LocateResult* record = reader.GetRecord(1);
    if (c.fallback) {
      ExpectFallback(record);
    } else {
      ExpectRecord(record, 5, 9, c.country, c.area);
    }
  }
  // A record whose end IP would run past the end: its offset is the last entry's last bytes.
  const std::string shortFile = HandMade("", {{5, 0}});
  std::string cut = shortFile;
  SetLE24(&cut, 12, static_cast<uint32_t>(cut.size() - 2));
  ExpectFallback(Open(cut).GetRecord(1));
}

TEST_F(ReaderTest, TextsWithoutNulBeforeTheEndReadAsEmpty) {
  // The record sits at 0x010101 so that the index entry after it holds no zero
  // byte: a text that starts there runs to the end of the file.
  const uint32_t record = 0x010101;
  std::string body(record - 8 + 8, 'A');
  std::string countryRuns = HandMade(body, {{0x41414141, record}});
  RanvikReader& first = Open(countryRuns);
  ASSERT_TRUE(first.IsValid());
  ExpectRecord(first.GetRecord(1), 0x41414141, 0x41414141, "", "");
  EXPECT_EQ(first.GetInfo().version, 0u);

  body[record - 8 + 5] = '\0';  // country "A", then an area that runs to the end
  RanvikReader& second = Open(HandMade(body, {{0x41414141, record}}));
  ExpectRecord(second.GetRecord(1), 0x41414141, 0x41414141, "A", "");
}

TEST_F(ReaderTest, HugeRecordCountFromFirstOffsetAboveLast) {
  // A first index offset 4 above the last passes the rules with a count near
  // 2^32 / 7; entry positions wrap modulo 2^32, so the last one is still at
  // the last index offset and the version record can be read.
  std::string bytes = BuildBytes(SampleRelease(6, 2026, 7, 8));
  SetLE32(&bytes, 0, GetLE32(bytes, 4) + 4);
  RanvikReader& reader = Open(bytes);
  ASSERT_TRUE(reader.IsValid());
  EXPECT_EQ(reader.GetInfo().recordCount, 613566757u);
  EXPECT_EQ(reader.GetInfo().version, 20260708u);
  ExpectFallback(reader.GetRecord(1));  // the entry at the first offset runs past the end
  ExpectFallback(reader.GetRecord(2));
  EXPECT_STREQ(reader.GetRecord(reader.GetInfo().recordCount)->country, "IANA");
  for (uint32_t address : {0u, 0x12345678u, 0x80000000u, 0xFFFFFFFFu}) reader.Locate(address);
  for (uint32_t k = 3; k < 100000; k += 997) reader.GetRecord(k);
  // Valid by the rules, and damaged: the programs refuse to work on it.
  const ranvik::Status index = reader.CheckIndexInFile();
  EXPECT_TRUE(index.IsCorruption()) << index.message();
  EXPECT_EQ(index.message(), "its index does not lie inside the file: the first index offset (" +
                                 std::to_string(GetLE32(bytes, 0)) + ") lies above the last (" +
                                 std::to_string(GetLE32(bytes, 4)) + ")");
  EXPECT_TRUE(Open(BuildBytes(SampleRelease(6, 2026, 7, 8))).CheckIndexInFile().ok());
}

// The reader holds the whole file, so what happens to the file afterwards
// changes no record (a mapping would end the process at the first page that
// the file no longer holds).
TEST_F(ReaderTest, RecordsStayAsTheyWereWhenTheFileIsCutShort) {
  const std::vector<BuildRecord> records = SampleRelease(50, 2026, 7, 8);
  RanvikReader& reader = Open(BuildBytes(records));
  std::error_code refused;  // Windows keeps a mapped file from being cut short
  std::filesystem::resize_file(Path("db0.dat"), 0, refused);
  for (uint32_t k = 1; k <= records.size(); ++k) {
    const BuildRecord& r = records[k - 1];
    ExpectRecord(reader.GetRecord(k), r.startIP, r.endIP, r.country, r.area);
  }
}

TEST_F(ReaderTest, IndexEntriesPastTheEndGiveTheFallback) {
  // The last entry is in place, but the first offset lies before the header,
  // so the first entries are read from the header and the start of the file.
  std::string bytes = BuildBytes(SampleRelease(4, 2026, 7, 8));
  const uint32_t last = GetLE32(bytes, 4);
  SetLE32(&bytes, 0, last - 7 * 1000);  // 1001 entries, most of them before offset 0
  RanvikReader& reader = Open(bytes);
  ASSERT_TRUE(reader.IsValid());
  for (uint32_t k = 1; k <= reader.GetInfo().recordCount; ++k) reader.GetRecord(k);
  EXPECT_STREQ(reader.GetRecord(1001)->country, "IANA");
  ExpectFallback(reader.GetRecord(1));
  EXPECT_TRUE(reader.CheckIndexInFile().IsCorruption());
}

}  // namespace
}  // namespace ranvik_test
