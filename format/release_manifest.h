// The release manifest, web/manifest.txt: every release archived in dat/,
// oldest first, with what a client needs to check a database it has made or
// fetched. Plain ASCII text, every line ended by LF:
//
//   # ranvik release manifest 1
//   # VERSION RECORDS SIZE SHA256 FULL_PATH FULL_SIZE
//   20260101 16 412 5f0c...e1 full/20260101.dat.lzma 301
//
// The first line is exactly "# ranvik release manifest 1". Any later line
// that begins with '#' is a comment. Every other line is one release, its six
// fields separated by single spaces: the version's name (release_names.h,
// so that 3000000101 is "-1294967195", as its archive is named), the record count,
// the database file's size and its SHA-256 (64 lowercase hex digits), the
// path of its full copy relative to web/ ("full/<version>.dat.lzma") and
// that file's size. Numbers are decimal without leading zeros. Versions rise
// strictly from line to line. A reader ignores whatever follows the sixth
// field's closing space, so later formats can add fields.
//
// Free functions without state; safe from any thread.
#ifndef RANVIK_FORMAT_RELEASE_MANIFEST_H_
#define RANVIK_FORMAT_RELEASE_MANIFEST_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"

namespace ranvik {

extern const char kManifestFirstLine[];  // "# ranvik release manifest 1"

struct ManifestEntry {
  uint32_t version;
  uint32_t records;
  uint32_t size;        // of the database file, in bytes
  std::string sha256;   // of the database file
  std::string fullPath; // relative to web/, '/' between levels
  uint64_t fullSize;    // of the full copy, in bytes
};

// Where the full copy of `version` lies below web/: "full/<version>.dat.lzma".
std::string FullCopyPath(uint32_t version);

// The manifest's text. `entries` are in rising order of version.
std::string EncodeManifest(const std::vector<ManifestEntry>& entries);

// Reads a manifest's text. kCorruption, naming the line, when the first line
// is not the one above, a line has no LF at its end (the text is cut short),
// or a release line is malformed: fewer than six fields, an empty field, a
// number that is not decimal or does not fit its field, a SHA-256 that is
// not 64 lowercase hex digits, a full path other than FullCopyPath of its
// version, or a version not above the one before.
Status DecodeManifest(const std::string& text, std::vector<ManifestEntry>* entries);

}  // namespace ranvik

#endif  // RANVIK_FORMAT_RELEASE_MANIFEST_H_
