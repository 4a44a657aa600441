// Writes the patch file "<older>-<newer>.dif" into the working folder: the
// 36-byte header with its CRC, the 5 LZMA property bytes and the stream.
//
// The file appears whole and verified or not at all: the compressor gets room
// for its worst case, the stream is decoded again and compared with the
// payload, and the file is written under a temporary name and renamed into
// place. Any failure leaves no file. One thread at a time.
#ifndef RANVIK_GENERATOR_PATCH_WRITER_H_
#define RANVIK_GENERATOR_PATCH_WRITER_H_

#include <cstdint>
#include <vector>

#include "database/ranvik_reader.h"
#include "generator/string_pool.h"

namespace ranvik {

// True when the patch file was written. Takes the record area's bytes over
// (it is left empty); the pools are only read.
bool WritePatchFile(const RanvikReader& older, const RanvikReader& newer, std::vector<uint8_t>* recordArea,
                    StringPool* countryPool, StringPool* areaPool);

}  // namespace ranvik

#endif  // RANVIK_GENERATOR_PATCH_WRITER_H_
