// The release manifest, web/manifest.txt: every release archived in dat/,
// oldest first, with what a client needs to check a database it has made or
// fetched. Plain ASCII text, every line ended by LF:
//
//   # ranvik release manifest 2
//   # VERSION RECORDS SIZE SHA256 RECORDS_SHA256 FULL_PATH FULL_SIZE
//   20261120 16 412 5f0c...e1 9a3b...07 - -
//   20261220 16 412 c1d2...4f 77e0...aa full/20261220.dat.lzma 301
//
// The first line is exactly "# ranvik release manifest 2"; a reader refuses
// a manifest of another format version with a message that names it. Any
// later line that begins with '#' is a comment. Every other line is one
// release, its seven fields separated by single spaces:
//
//   VERSION         the version's name (release_names.h): 3000000101 is
//                   "-1294967195", as its archive is named
//   RECORDS         the record count, 1 to 2^32 - 1
//   SIZE            the archive's size in bytes, 1 to 2^32 - 1
//   SHA256          the archive's SHA-256, what its full copy decodes to
//   RECORDS_SHA256  the records digest (records_digest.h): what any file of
//                   the release holds, whatever its layout
//   FULL_PATH       "full/<VERSION>.dat.lzma", relative to web/, or "-" when
//                   the release has no full copy (only the newest two have)
//   FULL_SIZE       that file's size in bytes, or "-" with FULL_PATH "-"
//
// Numbers are decimal without sign or leading zeros; digests are 64
// lowercase hex digits. Versions rise strictly, as unsigned numbers, from
// line to line. A reader ignores whatever follows the seventh field's
// closing space, so that later formats can add fields.
//
// Free functions without state; safe from any thread.
#ifndef RANVIK_FORMAT_RELEASE_MANIFEST_H_
#define RANVIK_FORMAT_RELEASE_MANIFEST_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"

namespace ranvik {

extern const char kManifestFirstLine[];  // "# ranvik release manifest 2"

// The largest manifest that is read or written: a line per release is about
// 190 bytes, so 4 MiB holds twenty thousand releases.
constexpr uint64_t kManifestLimit = uint64_t{4} << 20;

struct ManifestEntry {
  uint32_t version;
  uint32_t records;
  uint32_t size;        // of the database file, in bytes
  std::string sha256;         // of the database file
  std::string recordsSha256;  // of its records
  std::string fullPath;       // relative to web/, '/' between levels; empty when it has no full copy
  uint64_t fullSize;          // of the full copy, in bytes; 0 without one
};

// Where the full copy of `version` lies below web/: "full/<version>.dat.lzma".
std::string FullCopyPath(uint32_t version);

// The manifest's text. `entries` are in rising order of version.
std::string EncodeManifest(const std::vector<ManifestEntry>& entries);

// Reads a manifest's text. kCorruption, naming the line, when the first line
// is not the one above, a line has no LF at its end (the text is cut short),
// or a release line is malformed: fewer than seven fields, an empty field, a
// number that is not decimal or does not fit its field, a digest that is
// not 64 lowercase hex digits, a full path other than FullCopyPath of its
// version or "-", or a version not above the one before.
Status DecodeManifest(const std::string& text, std::vector<ManifestEntry>* entries);

}  // namespace ranvik

#endif  // RANVIK_FORMAT_RELEASE_MANIFEST_H_
