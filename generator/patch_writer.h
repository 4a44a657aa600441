// Writes the patch file "<older>-<newer>.dif" into the working folder: the
// 36-byte header with its CRC, the 5 LZMA property bytes and the stream.
//
// The file appears whole and verified or not at all: the compressor gets room
// for its worst case, the stream is decoded again and compared with the
// payload, and the file is written under a temporary name and renamed into
// place. Any failure leaves no file. One thread at a time.
#ifndef RANVIK_GENERATOR_PATCH_WRITER_H_
#define RANVIK_GENERATOR_PATCH_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "database/ranvik_reader.h"
#include "generator/string_pool.h"
#include "platform/status.h"

namespace ranvik {

// Ok when the patch file was written; otherwise why not: memory that ran
// out (OutOfMemory), a compressor that failed (Internal), a stream that does
// not decode to the payload (Corruption) or the write's own failure, which
// names the file and the system's reason. Takes the record area's bytes over
// (it is left empty); the pools are only read.
Status WritePatchFile(const RanvikReader& older, const RanvikReader& newer, std::vector<uint8_t>* recordArea,
                      StringPool* countryPool, StringPool* areaPool);

// The last step of WritePatchFile, on its own so that a stream from elsewhere
// can be handed to it: writes the file at `path` in `folder` (empty: the
// current folder; a link at `path` is refused, platform.h) from the header's 36 bytes,
// the 5 property bytes and the stream, but only when the stream, decoded with
// those properties, is one whole stream that yields exactly `payload`. A
// Corruption, with no file written, when it is not; the write's failure when
// that fails.
Status WriteVerifiedPatch(const std::u16string& folder, const std::u16string& path, const uint8_t* header,
                          const uint8_t* properties,
                          const uint8_t* stream, size_t streamLength, const std::vector<uint8_t>& payload);

}  // namespace ranvik

#endif  // RANVIK_GENERATOR_PATCH_WRITER_H_
