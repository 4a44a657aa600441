#include "generator/patch_writer.h"

#include <cassert>
#include <cstdlib>
#include <memory>
#include <string>

#include "format/release_names.h"
#include "generator/compress_payload.h"
#include "format/decode_stream.h"
#include "format/patch_format.h"
#include "platform/platform.h"
#include "platform/utf.h"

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
  std::vector<uint8_t> decoded;
  return DecodeStream(properties, stream, streamLength, payload.size() + 1, &decoded) && decoded == payload;
}

static_assert(sizeof kPatchProperties == kPatchPropertiesSize, "the patch carries exactly the property bytes");

}  // namespace

Status WritePatchFile(const RanvikReader& older, const RanvikReader& newer, std::vector<uint8_t>* recordArea,
                      StringPool* countryPool, StringPool* areaPool) {
  // The name orders the two versions itself; the header must agree with it.
  assert(older.GetInfo().version <= newer.GetInfo().version && "the older reader comes first");
  const size_t recordAreaSize = recordArea->size();
  const std::vector<uint8_t> payload = AssemblePayload(recordArea, countryPool->GetBytes(), areaPool->GetBytes());
  uint8_t header[kPatchHeaderSize];
  StorePatchHeader(MakePatchHeader(older.GetInfo(), newer.GetInfo(), recordAreaSize, countryPool->GetBytes().size,
                                   areaPool->GetBytes().size),
                   header);

  // Room for the worst case, so that no payload gives a cut stream.
  size_t streamLength = StreamCapacity(payload.size());
  const std::u16string name = NamesOfPatch(older.GetInfo().version, newer.GetInfo().version).file;
  const std::string shown = platform::Utf8FromUtf16(name);
  const MallocBuffer stream = Allocate(streamLength);
  if (stream == nullptr) {
    return Status::OutOfMemory(shown, "no memory for a stream of up to " + std::to_string(streamLength) + " bytes");
  }
  const int compressed = CompressPatchPayload(stream.get(), &streamLength, payload.data(), payload.size());
  if (compressed == SZ_ERROR_MEM) return Status::OutOfMemory(shown, "no memory for the LZMA encoder");
  if (compressed != SZ_OK) {
    return Status::Internal(shown, "the LZMA encoder failed with status " + std::to_string(compressed));
  }

  // Decoded with the property bytes that the patch carries, as a client does.
  return WriteVerifiedPatch(u"", name, header, kPatchProperties, stream.get(), streamLength, payload);
}

Status WriteVerifiedPatch(const std::u16string& folder, const std::u16string& path, const uint8_t* header,
                          const uint8_t* properties,
                          const uint8_t* stream, size_t streamLength, const std::vector<uint8_t>& payload) {
  if (!StreamYields(properties, stream, streamLength, payload)) {
    return Status::Corruption(platform::Utf8FromUtf16(path), "the compressed stream does not decode to the payload");
  }
  return platform::WriteFileInside(
      folder, path, {{header, kPatchHeaderSize}, {properties, kPatchPropertiesSize}, {stream, streamLength}});
}

}  // namespace ranvik
