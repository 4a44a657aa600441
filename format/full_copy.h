// The full copy of a release: the whole database file in the classic .lzma
// container ("LZMA alone"), which common tools open (xz --format=lzma -d,
// 7-Zip), so that a client without the chain of patches can start from it.
//
// Layout, 13 header bytes and the stream:
//   0   5  LZMA property bytes: (pb * 5 + lp) * 9 + lc, then the dictionary
//          size as a 32-bit little-endian number
//   5   8  the database's size in bytes, 64-bit little-endian
//   13  -  the LZMA stream, which ends once that many bytes are decoded
//          (it carries no end marker)
// The encoder uses ordinary settings: lc 3, lp 0, pb 2, the normal mode with
// the binary-tree match finder in its two-thread form, and an 8 MiB
// dictionary, lowered to the database's size when it is smaller.
//
// Free functions without state; safe from any thread.
#ifndef RANVIK_FORMAT_FULL_COPY_H_
#define RANVIK_FORMAT_FULL_COPY_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "database/database_format.h"
#include "platform/status.h"

namespace ranvik {

constexpr size_t kFullCopyHeaderSize = 13;

// A full copy holds at most kMaxDatabaseSize bytes (database_format.h). The
// decoder refuses a larger declared size at once; below it, the memory it
// takes grows with the bytes that the stream really yields.

// Compresses `database` into a full copy. kTooLarge above kMaxDatabaseSize.
Status EncodeFullCopy(const std::string& database, std::string* fullCopy);

// Decodes a full copy. kTooLarge when it declares more than kMaxDatabaseSize;
// kCorruption when it is cut short, does not decode, decodes to another size
// than it declares, or has bytes after the end of its stream.
Status DecodeFullCopy(const std::string& fullCopy, std::string* database);

}  // namespace ranvik

#endif  // RANVIK_FORMAT_FULL_COPY_H_
