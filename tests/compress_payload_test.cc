#include "generator/compress_payload.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "LzmaEnc.h"
#include "generator/decode_stream.h"

namespace ranvik {
namespace {

const std::vector<uint8_t> kDifforgeProperties = {0x62, 0x00, 0x00, 0x00, 0x08};

std::vector<uint8_t> RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

// One call with the generator's settings except for `lc` and the two capacities.
struct Outcome {
  int status;
  std::vector<uint8_t> stream;  // as long as the length that came back
  size_t propertiesLength;
  std::vector<uint8_t> properties;
};

Outcome Compress(const std::vector<uint8_t>& payload, size_t capacity, size_t propertiesRoom = 5, int lc = 8) {
  std::vector<uint8_t> destination(capacity + 1, 0xEE);  // +1: never a null pointer
  std::vector<uint8_t> properties(5, 0xEE);
  size_t length = capacity;
  size_t propertiesLength = propertiesRoom;
  const int status = CompressPayload(destination.data(), &length, payload.empty() ? nullptr : payload.data(),
                                     payload.size(), nullptr, properties.data(), &propertiesLength, 5, 0x8000000, lc,
                                     0, 2, 64, 4);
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

}  // namespace
}  // namespace ranvik
