#include "generator/compress_payload.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "LzmaEnc.h"
#include "database/ranvik_reader.h"
#include "format/decode_stream.h"
#include "generator/diff_records.h"
#include "format/patch_format.h"
#include "platform/digest.h"
#include "tests/support/database_files.h"
#include "tests/support/temp_folder.h"
#ifdef ranvik_PATH
#include "tests/support/ranvik_fixtures.h"
#endif

namespace ranvik {
namespace {

const std::vector<uint8_t> kDifforgeProperties = {0x62, 0x00, 0x00, 0x00, 0x08};

std::vector<uint8_t> Bytes(const uint8_t* data, size_t size) { return std::vector<uint8_t>(data, data + size); }

std::vector<uint8_t> RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

// One call with the generator's settings, as the patch format states them,
// except for `lc`, the number of threads and the two capacities.
struct Outcome {
  int status;
  std::vector<uint8_t> stream;  // as long as the length that came back
  size_t propertiesLength;
  std::vector<uint8_t> properties;
};

Outcome Compress(const std::vector<uint8_t>& payload, size_t capacity, size_t propertiesRoom = 5, int lc = 8,
                 int numThreads = kPatchSettings.numThreads) {
  std::vector<uint8_t> destination(capacity + 1, 0xEE);  // +1: never a null pointer
  std::vector<uint8_t> properties(5, 0xEE);
  size_t length = capacity;
  size_t propertiesLength = propertiesRoom;
  const PatchSettings& s = kPatchSettings;
  const int status = CompressPayload(destination.data(), &length, payload.empty() ? nullptr : payload.data(),
                                     payload.size(), nullptr, properties.data(), &propertiesLength, s.level,
                                     s.dictSize, lc, s.lp, s.pb, s.fb, numThreads);
  destination.resize(length);
  return {status, destination, propertiesLength, properties};
}

std::vector<uint8_t> Decode(const Outcome& outcome, size_t room) {
  std::vector<uint8_t> decoded;
  EXPECT_TRUE(DecodeStream(outcome.properties.data(), outcome.stream.data(), outcome.stream.size(), room + 1,
                           &decoded));
  return decoded;
}

TEST(CompressPayloadTest, RoundTripsWithFixedPropertiesAtTheWorstCaseCapacity) {
  // Incompressible payloads grow; a repetitive one shrinks. All fit the capacity.
  std::vector<std::vector<uint8_t>> payloads = {{}, {0x42}, RandomBytes(5, 1), RandomBytes(1000, 2),
                                                RandomBytes(1 << 20, 3), std::vector<uint8_t>(100000, 'x')};
  for (const std::vector<uint8_t>& payload : payloads) {
    const Outcome outcome = Compress(payload, StreamCapacity(payload.size()));
    ASSERT_EQ(outcome.status, SZ_OK) << payload.size() << " bytes";
    EXPECT_EQ(outcome.properties, kDifforgeProperties);
    EXPECT_EQ(outcome.propertiesLength, 5u);
    EXPECT_EQ(Decode(outcome, payload.size()), payload) << payload.size() << " bytes";
  }
}

TEST(CompressPayloadTest, EmptyPayloadNeedsBytesOfItsOwn) {
  const Outcome fits = Compress({}, StreamCapacity(0));
  ASSERT_EQ(fits.status, SZ_OK);
  EXPECT_GT(fits.stream.size(), 0u);
  EXPECT_EQ(Compress({}, 0).status, SZ_ERROR_OUTPUT_EOF);
}

TEST(CompressPayloadTest, SmallCapacityGivesTheStreamsFirstBytes) {
  const std::vector<uint8_t> payload = RandomBytes(4000, 4);
  const Outcome whole = Compress(payload, StreamCapacity(payload.size()));
  ASSERT_EQ(whole.status, SZ_OK);
  const Outcome cut = Compress(payload, 100);
  EXPECT_EQ(cut.status, SZ_ERROR_OUTPUT_EOF);
  EXPECT_EQ(cut.properties, kDifforgeProperties);
  ASSERT_EQ(cut.stream.size(), 100u);
  EXPECT_EQ(cut.stream, std::vector<uint8_t>(whole.stream.begin(), whole.stream.begin() + 100));
}

TEST(CompressPayloadTest, RejectedSettingsWriteNothing) {
  const std::vector<uint8_t> payload = RandomBytes(100, 5);
  const struct {
    const char* name;
    size_t propertiesRoom;
    int lc;
  } cases[] = {{"lc 9", 5, 9}, {"room for 4 property bytes", 4, 8}};
  for (const auto& c : cases) {
    const Outcome outcome = Compress(payload, 1000, c.propertiesRoom, c.lc);
    EXPECT_EQ(outcome.status, SZ_ERROR_PARAM) << c.name;
    EXPECT_EQ(outcome.stream.size(), 1000u) << c.name << ": length unchanged";
    EXPECT_EQ(outcome.propertiesLength, c.propertiesRoom) << c.name;
    EXPECT_EQ(outcome.properties, std::vector<uint8_t>(5, 0xEE)) << c.name;
  }
}

// The payload that Difforge compresses for two database files.
std::vector<uint8_t> PayloadOf(const std::string& olderPath, const std::string& newerPath) {
  const auto older = ranvik_test::OpenReader(olderPath);
  const auto newer = ranvik_test::OpenReader(newerPath);
  std::vector<uint8_t> recordArea;
  StringPool countryPool;
  StringPool areaPool;
  DiffRecords(*older, *newer, &recordArea, &countryPool, &areaPool);
  return AssemblePayload(&recordArea, countryPool.GetBytes(), areaPool.GetBytes());
}

// A release of `count` records with texts drawn from hundreds of countries
// and thousands of areas, and the next one with one record in 20 changed:
// split, given a new area or a new country, in turn.
std::vector<BuildRecord> GeneratedRelease(uint32_t count) {
  std::mt19937 random(7);
  std::vector<BuildRecord> records = ranvik_test::SampleRelease(count, 2026, 11, 20);
  for (size_t i = 0; i + 1 < records.size(); ++i) {
    const uint32_t location = random() % 20000;
    records[i].country = "\xB9\xFA" + std::to_string(location % 300);
    records[i].area = "\xB5\xD8\xC7\xF8" + std::to_string(location) + "\xCD\xF8";
  }
  return records;
}

std::vector<BuildRecord> NextRelease(std::vector<BuildRecord> records) {
  std::mt19937 random(8);
  for (size_t i = records.size() - 21; i >= 20; i -= 20) {
    BuildRecord& record = records[i];
    switch (i / 20 % 3) {
      case 0: {
        const uint32_t middle = record.startIP + (record.endIP - record.startIP) / 2;
        BuildRecord upper{middle + 1, record.endIP, record.country, "\xD0\xC2" + std::to_string(random())};
        record.endIP = middle;
        records.insert(records.begin() + i + 1, upper);
        break;
      }
      case 1:
        record.area = "\xB5\xD8" + std::to_string(random());
        break;
      default:
        record.country = "\xB9\xFA" + std::to_string(random() % 400);
        break;
    }
  }
  records.back().area = ranvik::DateText(2026, 12, 20, ranvik::DateForm::kWritten);
  return records;
}

// The payload of a generated pair of 100,000 records, written into `folder`.
std::vector<uint8_t> GeneratedPairPayload(const ranvik_test::TempFolder& folder) {
  const std::vector<BuildRecord> older = GeneratedRelease(100000);
  ranvik_test::WriteDatabase(folder.Child("older.dat"), older);
  ranvik_test::WriteDatabase(folder.Child("newer.dat"), NextRelease(older));
  return PayloadOf(folder.Child("older.dat"), folder.Child("newer.dat"));
}

struct NamedPayload {
  std::string name;
  std::vector<uint8_t> payload;
};

std::vector<NamedPayload> RealisticPayloads(const ranvik_test::TempFolder& folder) {
  std::vector<NamedPayload> payloads = {{"empty payload", {}}, {"1 MiB of random bytes", RandomBytes(1 << 20, 6)}};
#ifdef ranvik_PATH
  const std::string examples = RANVIK_EXAMPLES_DIR;
  ranvik_test::RanvikOk({"build", examples + "/release-2026-11.csv", folder.Child("11.dat"), "--date", "2026-11-20"});
  ranvik_test::RanvikOk({"build", examples + "/release-2026-12.csv", folder.Child("12.dat"), "--date", "2026-12-20"});
  payloads.push_back({"example releases", PayloadOf(folder.Child("11.dat"), folder.Child("12.dat"))});
#endif
  payloads.push_back({"generated pair", GeneratedPairPayload(folder)});
  return payloads;
}

std::vector<uint8_t> PatchStream(const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> stream(StreamCapacity(payload.size()));
  size_t streamLength = stream.size();
  EXPECT_EQ(CompressPatchPayload(stream.data(), &streamLength, payload.empty() ? nullptr : payload.data(),
                                 payload.size()),
            SZ_OK);
  stream.resize(streamLength);
  return stream;
}

// The match finder's two threads only share out its work: the stream is the
// one that the calling thread alone makes.
TEST(CompressPatchPayloadTest, GivesTheStreamOfOneThreadWithTwoAndFour) {
  EXPECT_EQ(Bytes(kPatchProperties, sizeof kPatchProperties), kDifforgeProperties);
  const ranvik_test::TempFolder folder;
  for (const NamedPayload& named : RealisticPayloads(folder)) {
    const std::vector<uint8_t>& payload = named.payload;
    const std::vector<uint8_t> stream = PatchStream(payload);
    for (const int numThreads : {1, 2, 4}) {
      const Outcome outcome = Compress(payload, StreamCapacity(payload.size()), 5, kPatchSettings.lc, numThreads);
      ASSERT_EQ(outcome.status, SZ_OK) << named.name << ", " << numThreads << " threads";
      EXPECT_EQ(outcome.properties, kDifforgeProperties) << named.name << ", " << numThreads << " threads";
      EXPECT_EQ(outcome.stream, stream) << named.name << ", " << numThreads << " threads";
    }
    EXPECT_EQ(Decode({SZ_OK, stream, 5, kDifforgeProperties}, payload.size()), payload) << named.name;
  }
}

// The stream of a fixed generated pair, as this build's SDK makes it: the
// same on every machine and every platform (this test runs under Wine too),
// so that two builds of Difforge make the same patch. Another SDK release
// may make other bytes; the digest then changes with it, once.
TEST(CompressPatchPayloadTest, GeneratedPairGivesTheSameStreamEverywhere) {
  const ranvik_test::TempFolder folder;
  const std::vector<uint8_t> stream = PatchStream(GeneratedPairPayload(folder));
  std::string digest;
  ASSERT_TRUE(platform::Sha256OfBytes(std::string(stream.begin(), stream.end()), &digest).ok());
  const char* const kStreamDigest = "7110812201713df0268f4c85f755f58c7fe8d59d04a2675f0e8d5ae9446cf6c5";
  EXPECT_EQ(digest, kStreamDigest) << stream.size() << " stream bytes";
}

}  // namespace
}  // namespace ranvik
