#include "database/ranvik_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <random>
#include <stdexcept>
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
  // Writes the bytes as a database file and opens a reader on it, which must
  // not be refused.
  const RanvikReader& Open(const std::string& bytes) {
    readers_.push_back(OpenReader(Write(bytes)));
    if (readers_.back() == nullptr) throw std::runtime_error("the open was refused");
    return *readers_.back();
  }

  // Why the bytes as a database file are refused ("ok" when they are not),
  // the file's path taken off the front of the message.
  std::string Refusal(const std::string& bytes, ranvik::FileAccess access = ranvik::FileAccess::kRead) {
    const std::string path = Write(bytes);
    std::unique_ptr<RanvikReader> reader;
    const ranvik::Status opened = RanvikReader::Open(Wide(path), access, &reader);
    EXPECT_EQ(opened.ok(), reader != nullptr);
    const std::string message = opened.message();
    return message.compare(0, path.size() + 2, path + ": ") == 0 ? message.substr(path.size() + 2) : message;
  }

  std::string Write(const std::string& bytes) {
    const std::string path = folder_.Child("db" + std::to_string(written_++) + ".dat");
    WriteFile(path, bytes);
    return path;
  }

  std::string Path(const std::string& name) const { return folder_.Child(name); }

  TempFolder folder_;
  int written_ = 0;
  std::vector<std::unique_ptr<RanvikReader>> readers_;
};

void ExpectFallback(const LocateResult& record) {
  EXPECT_EQ(record.startIP, 0u);
  EXPECT_EQ(record.endIP, 0u);
  EXPECT_STREQ(record.country, "");
  EXPECT_STREQ(record.area, "");
}

void ExpectRecord(const LocateResult& record, uint32_t start, uint32_t end, const std::string& country,
                  const std::string& area) {
  EXPECT_EQ(record.startIP, start);
  EXPECT_EQ(record.endIP, end);
  EXPECT_EQ(record.country, country);
  EXPECT_EQ(record.area, area);
}

// Each rule, in the order in which they are applied, refuses with its own
// reason; both ways of holding the file say the same.
TEST_F(ReaderTest, ValidityRulesRefuseInTheirOrderWithTheirReason) {
  const std::string good = BuildBytes(SampleRelease(3, 2026, 12, 20));
  const uint32_t first = GetLE32(good, 0);
  const uint32_t last = GetLE32(good, 4);
  std::string notMultipleOfSeven = good;
  SetLE32(&notMultipleOfSeven, 0, first + 1);
  std::string lastEntryShort = good;  // index of 14 bytes whose last entry ends 1 byte early
  lastEntryShort.push_back('\0');
  std::string wrapped = good;  // a first index offset above the last passes the format's rules 3 and 4
  SetLE32(&wrapped, 0, last + 4);
  std::string beforeTheHeader = good;  // the same, the first entries placed before offset 0
  SetLE32(&beforeTheHeader, 0, last - 7 * 1000);
  const std::string wraps = "not a database: its index does not lie inside the file: the first index offset (";
  const struct {
    const char* name;
    std::string bytes;
    std::string refusal;
  } kCases[] = {
      {"empty", "", "not a database: its 0 bytes do not go beyond the 8-byte header"},
      {"8 bytes", std::string("\x01\x00\x00\x00\x01\x00\x00\x00", 8),
       "not a database: its 8 bytes do not go beyond the 8-byte header"},
      // 9 bytes: the one entry at offset 2 overlaps the header and is the last 7 bytes.
      {"9 bytes", std::string("\x02\x00\x00\x00\x02\x00\x00\x00\x00", 9), "ok"},
      {"index length not a multiple of 7", notMultipleOfSeven,
       "not a database: its index length (the last index offset " + std::to_string(last) + " less the first " +
           std::to_string(first + 1) + ", modulo 2^32) is not a multiple of 7"},
      {"last entry not at the end", lastEntryShort,
       "not a database: its last index entry, at " + std::to_string(last) + ", does not end the file of " +
           std::to_string(good.size() + 1) + " bytes"},
      {"wrapped index of 613,566,757 records", wrapped,
       wraps + std::to_string(last + 4) + ") lies above the last (" + std::to_string(last) + ")"},
      {"entries before the header", beforeTheHeader,
       wraps + std::to_string(last - 7000) + ") lies above the last (" + std::to_string(last) + ")"},
      {"sample", good, "ok"},
  };
  for (const auto& c : kCases) {
    for (const ranvik::FileAccess access : {ranvik::FileAccess::kRead, ranvik::FileAccess::kMap}) {
      EXPECT_EQ(Refusal(c.bytes, access), c.refusal) << c.name;
    }
    std::unique_ptr<RanvikReader> reader;
    const ranvik::Status fromMemory = RanvikReader::OpenBytes(c.bytes, "standard input", &reader);
    EXPECT_EQ(fromMemory.message(), c.refusal == "ok" ? "ok" : "standard input: " + c.refusal) << c.name;
    if (!fromMemory.ok()) EXPECT_TRUE(fromMemory.IsCorruption()) << c.name;
  }
}

#ifndef _WIN32  // Windows words the refusals its own way, and refuses to open a folder
// The causes that lie outside the bytes: no file, no plain file, and the
// system's own refusal in its own words.
TEST_F(ReaderTest, RefusalsOfTheFileSayTheSystemsReason) {
  const struct {
    const char* name;
    std::string path;
    ranvik::Status::Code code;
    const char* reason;
  } kCases[] = {
      {"missing", Path("missing.dat"), ranvik::Status::Code::kNotFound, ": No such file or directory"},
      {"folder", folder_.path(), ranvik::Status::Code::kInvalidArgument,
       ": not a plain file (a folder, a device or a pipe)"},
  };
  for (const auto& c : kCases) {
    std::unique_ptr<RanvikReader> reader;
    const ranvik::Status opened = RanvikReader::Open(Wide(c.path), ranvik::FileAccess::kMap, &reader);
    EXPECT_EQ(opened.code(), c.code) << c.name;
    EXPECT_EQ(opened.message(), c.path + c.reason) << c.name;
    EXPECT_EQ(reader, nullptr) << c.name;
  }
}
#endif

TEST_F(ReaderTest, NineByteFileReadsWithinItsBounds) {
  // The entry at 2 gives start IP 0x00020000 and record offset 0; the end IP
  // is then the header's first field and the location a text redirect to 0.
  const RanvikReader& reader = Open(std::string("\x02\x00\x00\x00\x02\x00\x00\x00\x00", 9));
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

  const RanvikReader& reader = Open(bytes);
  EXPECT_EQ(reader.GetInfo().recordCount, records.size());
  EXPECT_EQ(reader.GetInfo().version, 20261220u);
  for (uint32_t k = 1; k <= records.size(); ++k) {
    const BuildRecord& r = records[k - 1];
    ExpectRecord(reader.GetRecord(k), r.startIP, r.endIP, r.country, r.area);
  }
}

TEST_F(ReaderTest, RecordNumbersOutsideTheIndexGiveTheFallback) {
  const RanvikReader& reader = Open(BuildBytes(SampleRelease(5, 2026, 1, 2)));
  ExpectFallback(reader.GetRecord(0));
  ExpectFallback(reader.GetRecord(6));
  ExpectFallback(reader.GetRecord(0xFFFFFFFF));
  EXPECT_EQ(reader.GetRecord(5).country, std::string("IANA"));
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
    const RanvikReader& reader = Open(BuildBytes({{0, 0xFFFFFFFF, "IANA", c.area}}));
    EXPECT_EQ(reader.GetInfo().version, c.version) << c.area;
  }
}

TEST_F(ReaderTest, LocateSearchesTheIndex) {
  const std::vector<BuildRecord> records = {
      {100, 199, "a", "1"}, {200, 299, "b", "2"}, {400, 499, "c", "3"}, {500, 0xFFFFFFFF, "v", "20260101"}};
  const RanvikReader& reader = Open(BuildBytes(records));
  const struct {
    uint32_t address;
    const char* country;
  } kCases[] = {
      {0, "a"},     // below the first start IP
      {100, "a"},   {199, "a"}, {200, "b"}, {299, "b"},
      {350, "b"},   // in the gap after record 2: the earlier record
      {400, "c"},   {499, "c"}, {500, "v"}, {0xFFFFFFFF, "v"},
  };
  for (const auto& c : kCases) EXPECT_STREQ(reader.Locate(c.address).country, c.country) << c.address;
}

TEST_F(ReaderTest, LocateWithOneRecordAlwaysGivesIt) {
  const RanvikReader& reader = Open(BuildBytes({{1000, 2000, "only", "20260101"}}));
  for (uint32_t address : {0u, 999u, 1000u, 5000u, 0xFFFFFFFFu}) {
    EXPECT_STREQ(reader.Locate(address).country, "only") << address;
  }
}

TEST_F(ReaderTest, RecordsAreValuesWhoseTextsOutliveTheReader) {
  std::unique_ptr<RanvikReader> reader = OpenReader(Write(BuildBytes(SampleRelease(8, 2026, 5, 6))));
  const LocateResult first = reader->GetRecord(1);
  const LocateResult second = reader->GetRecord(2);
  EXPECT_NE(first.startIP, second.startIP);
  const std::shared_ptr<const void> bytes = reader->BytesOwner();
  reader.reset();
  EXPECT_STREQ(first.country, "\xD6\xD0\xB9\xFA");
  EXPECT_STREQ(second.country, "\xC3\xC0\xB9\xFA");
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
  };
  for (const auto& c : kCases) {
    const RanvikReader& reader = Open(c.bytes);
    const uint8_t* file = reinterpret_cast<const uint8_t*>(c.bytes.data());
    size_t differences = 0;
    for (uint32_t address : TellingAddresses(c.bytes)) {
      const LocateResult found = reader.Locate(address);
      const LocateResult expected = reader.GetRecord(PlainIndexSearch(file, c.bytes.size(), address));
      if (found.startIP != expected.startIP || found.endIP != expected.endIP ||
          found.country != expected.country || found.area != expected.area) {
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
    const RanvikReader& reader = Open(HandMade(c.body, {{5, c.recordOffset}}));
    const LocateResult record = reader.GetRecord(1);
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
  const RanvikReader& first = Open(countryRuns);
  ExpectRecord(first.GetRecord(1), 0x41414141, 0x41414141, "", "");
  EXPECT_EQ(first.GetInfo().version, 0u);

  body[record - 8 + 5] = '\0';  // country "A", then an area that runs to the end
  const RanvikReader& second = Open(HandMade(body, {{0x41414141, record}}));
  ExpectRecord(second.GetRecord(1), 0x41414141, 0x41414141, "A", "");
}

// The reader holds the whole file, so what happens to the file afterwards
// changes no record (a mapping would end the process at the first page that
// the file no longer holds).
TEST_F(ReaderTest, RecordsStayAsTheyWereWhenTheFileIsCutShort) {
  const std::vector<BuildRecord> records = SampleRelease(50, 2026, 7, 8);
  const RanvikReader& reader = Open(BuildBytes(records));
  std::error_code refused;  // Windows keeps a mapped file from being cut short
  std::filesystem::resize_file(Path("db0.dat"), 0, refused);
  for (uint32_t k = 1; k <= records.size(); ++k) {
    const BuildRecord& r = records[k - 1];
    ExpectRecord(reader.GetRecord(k), r.startIP, r.endIP, r.country, r.area);
  }
}

#ifndef _WIN32  // Windows refuses to replace a mapped file
// A release is replaced by a rename, and a mapped reader keeps reading the
// file that it opened.
TEST_F(ReaderTest, MappedReaderKeepsItsFileWhenANewOneIsRenamedOverIt) {
  const std::vector<BuildRecord> records = SampleRelease(50, 2026, 7, 8);
  const std::string path = Write(BuildBytes(records));
  std::unique_ptr<RanvikReader> reader;
  ASSERT_TRUE(RanvikReader::Open(Wide(path), ranvik::FileAccess::kMap, &reader).ok());
  const std::string replacement = Write(BuildBytes(SampleRelease(20, 2026, 8, 9)));
  std::filesystem::rename(replacement, path);
  EXPECT_EQ(reader->GetInfo().version, 20260708u);
  for (uint32_t k = 1; k <= records.size(); ++k) {
    const BuildRecord& r = records[k - 1];
    ExpectRecord(reader->GetRecord(k), r.startIP, r.endIP, r.country, r.area);
  }
}
#endif

}  // namespace
}  // namespace ranvik_test
