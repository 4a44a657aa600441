// lzma_floor PAYLOAD STREAM: the one-call floor of a Difforge run: a payload
// file written by `ranvik patch payload` compressed in one LzmaEncode call
// with the generator's settings and room, its match finder sized for the
// payload (reduceSize), as the newer SDK that Difforge is built with sizes it
// by itself. The encoder is lzma-dev's older, single-threaded SDK, so the
// floor stays what it was. Writes the stream to STREAM, for comparison with
// the one in the patch.
//
// Prints: payload bytes, stream bytes, seconds inside the call.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "LzmaEnc.h"
#include "generator/patch_settings.h"

namespace {

void* Allocate(void*, size_t size) { return size == 0 ? nullptr : std::malloc(size); }
void Release(void*, void* block) { std::free(block); }
ISzAlloc allocator = {Allocate, Release};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: lzma_floor PAYLOAD STREAM\n");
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
  uint8_t properties[LZMA_PROPS_SIZE];
  size_t propertiesLength = sizeof properties;
  const ranvik::PatchSettings& s = ranvik::kPatchSettings;
  CLzmaEncProps settings;
  LzmaEncProps_Init(&settings);
  settings.level = s.level;
  settings.dictSize = s.dictSize;
  settings.lc = s.lc;
  settings.lp = s.lp;
  settings.pb = s.pb;
  settings.fb = s.fb;
  settings.numThreads = s.numThreads;
  settings.reduceSize = static_cast<UInt32>(payload.size());
  const int kWriteEndMarker = 1;
  const auto start = std::chrono::steady_clock::now();
  const int status = LzmaEncode(stream.data(), &streamLength, payload.data(), payload.size(), &settings, properties,
                                &propertiesLength, kWriteEndMarker, nullptr, &allocator, &allocator);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (status != SZ_OK) {
    std::fprintf(stderr, "lzma_floor: LzmaEncode status %d\n", status);
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  if (!out.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(streamLength))) {
    std::fprintf(stderr, "lzma_floor: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("%zu %zu %.6f\n", payload.size(), streamLength, seconds);
  return 0;
}
