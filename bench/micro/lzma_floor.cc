// lzma_floor PAYLOAD: the one LzmaEncode call that a Difforge run makes, on
// a payload file written by `ranvik patch payload`, with Difforge's settings
// and room. What a whole Difforge run costs beyond this is its own work.
//
// Prints: payload bytes, stream bytes, seconds inside the call.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "generator/compress_payload.h"
#include "generator/patch_format.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: lzma_floor PAYLOAD\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::vector<uint8_t> payload((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (!file.is_open() || file.bad()) {
    std::fprintf(stderr, "lzma_floor: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<uint8_t> stream(ranvik::StreamCapacity(payload.size()));
  size_t streamLength = stream.size();
  uint8_t properties[ranvik::kPatchPropertiesSize];
  size_t propertiesLength = sizeof properties;
  const auto start = std::chrono::steady_clock::now();
  const int status =
      ranvik::CompressPatchPayload(stream.data(), &streamLength, payload.data(), payload.size(), properties,
                                   &propertiesLength);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (status != SZ_OK) {
    std::fprintf(stderr, "lzma_floor: LzmaEncode status %d\n", status);
    return 1;
  }
  std::printf("%zu %zu %.6f\n", payload.size(), streamLength, seconds);
  return 0;
}
