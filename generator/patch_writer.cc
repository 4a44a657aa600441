#include "generator/patch_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "generator/compress_payload.h"
#include "generator/decode_stream.h"
#include "generator/patch_header.h"
#include "generator/patch_payload.h"
#include "platform/platform.h"

namespace ranvik {
namespace {

struct FreeDeleter {
  void operator()(uint8_t* block) const { std::free(block); }
};
using MallocBuffer = std::unique_ptr<uint8_t, FreeDeleter>;

MallocBuffer Allocate(size_t size) { return MallocBuffer(static_cast<uint8_t*>(std::malloc(size))); }

// True when the stream decodes to exactly the payload.
bool StreamYields(const uint8_t* properties, const uint8_t* stream, size_t streamLength,
                  const std::vector<uint8_t>& payload) {
  // One byte of spare room lets the decoder reach the end marker rather than stop at the payload's size.
  const MallocBuffer decoded = Allocate(payload.size() + 1);
  size_t decodedLength = 0;
  return decoded != nullptr &&
         DecodeStream(properties, stream, streamLength, decoded.get(), payload.size() + 1, &decodedLength) &&
         decodedLength == payload.size() && std::equal(payload.begin(), payload.end(), decoded.get());
}

std::u16string PatchFileName(uint32_t olderVersion, uint32_t newerVersion) {
  char name[32];
  std::snprintf(name, sizeof name, "%d-%d.dif", static_cast<int>(olderVersion), static_cast<int>(newerVersion));
  return std::u16string(name, name + std::strlen(name));
}

static_assert(sizeof kPatchProperties == kPatchPropertiesSize, "the patch carries exactly the property bytes");

}  // namespace

bool WritePatchFile(const RanvikReader& older, const RanvikReader& newer, std::vector<uint8_t>* recordArea,
                    StringPool* countryPool, StringPool* areaPool) {
  const size_t recordAreaSize = recordArea->size();
  const std::vector<uint8_t> payload = AssemblePayload(recordArea, *countryPool, *areaPool);
  uint8_t header[kPatchHeaderSize];
  StorePatchHeader(MakePatchHeader(older.GetInfo(), newer.GetInfo(), recordAreaSize, countryPool->GetBytes().size,
                                   areaPool->GetBytes().size),
                   header);

  // Room for the worst case, so that no payload gives a cut stream.
  size_t streamLength = StreamCapacity(payload.size());
  const MallocBuffer stream = Allocate(streamLength);
  if (stream == nullptr) return false;
  if (CompressPatchPayload(stream.get(), &streamLength, payload.data(), payload.size()) != SZ_OK) return false;
  // Decoded with the property bytes that the patch carries, as a client does.
  if (!StreamYields(kPatchProperties, stream.get(), streamLength, payload)) return false;

  const std::u16string name = PatchFileName(older.GetInfo().version, newer.GetInfo().version);
  return platform::WriteFileAtomically(
      name, {{header, kPatchHeaderSize}, {kPatchProperties, kPatchPropertiesSize}, {stream.get(), streamLength}});
}

}  // namespace ranvik
