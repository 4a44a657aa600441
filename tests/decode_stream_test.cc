#include "format/decode_stream.h"

#include <gtest/gtest.h>

#include <vector>

#include "generator/compress_payload.h"

namespace ranvik {
namespace {

// The stream of a payload, with the generator's settings.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> stream(StreamCapacity(payload.size()));
  size_t streamLength = stream.size();
  EXPECT_EQ(CompressPatchPayload(stream.data(), &streamLength, payload.data(), payload.size()), SZ_OK);
  stream.resize(streamLength);
  return stream;
}

TEST(DecodeStreamTest, AcceptsOnlyOneWholeStream) {
  const std::vector<uint8_t> payload(3000, 'p');
  const std::vector<uint8_t> stream = Compress(payload);
  std::vector<uint8_t> withTrailer = stream;
  withTrailer.push_back(0);

  const struct {
    const char* name;
    std::vector<uint8_t> stream;
    size_t room;
    bool accepted;
  } cases[] = {
      {"whole stream", stream, payload.size() + 1, true},
      {"cut stream", std::vector<uint8_t>(stream.begin(), stream.end() - 1), payload.size() + 1, false},
      {"a byte after the end marker", withTrailer, payload.size() + 1, false},
      {"room for less than the payload", stream, payload.size() - 1, false},
      {"room for 4 GiB", stream, size_t{1} << 32, true},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> out;
    EXPECT_EQ(DecodeStream(kPatchProperties, c.stream.data(), c.stream.size(), c.room, &out), c.accepted) << c.name;
    if (c.accepted) {
      EXPECT_EQ(out, payload) << c.name;
    }
    // The output grows with what the stream yields, not with the room it may take.
    EXPECT_LE(out.capacity(), size_t{1} << 16) << c.name;
  }
}

// The window moves to a larger buffer while matches still reach back into it.
TEST(DecodeStreamTest, GrowsAcrossManyDoublings) {
  std::vector<uint8_t> payload;
  for (uint32_t k = 0; payload.size() < (3u << 20); ++k) {
    for (uint32_t shift : {0u, 7u, 13u}) payload.push_back(static_cast<uint8_t>(k >> shift));
  }
  const std::vector<uint8_t> stream = Compress(payload);
  std::vector<uint8_t> out;
  ASSERT_TRUE(DecodeStream(kPatchProperties, stream.data(), stream.size(), payload.size() + 1, &out));
  EXPECT_EQ(out, payload);
}

}  // namespace
}  // namespace ranvik
