#include "generator/decode_stream.h"

#include <gtest/gtest.h>

#include <vector>

#include "generator/compress_payload.h"

namespace ranvik {
namespace {

TEST(DecodeStreamTest, AcceptsOnlyOneWholeStream) {
  const std::vector<uint8_t> payload(3000, 'p');
  std::vector<uint8_t> stream(StreamCapacity(payload.size()));
  size_t streamLength = stream.size();
  ASSERT_EQ(CompressPatchPayload(stream.data(), &streamLength, payload.data(), payload.size()), SZ_OK);
  stream.resize(streamLength);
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
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> out(c.room);
    size_t decoded = 0;
    EXPECT_EQ(DecodeStream(kPatchProperties, c.stream.data(), c.stream.size(), out.data(), out.size(), &decoded),
              c.accepted)
        << c.name;
    if (c.accepted) {
      EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + decoded), payload);
    }
  }
}

}  // namespace
}  // namespace ranvik
