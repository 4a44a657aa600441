// The release manifest, web/manifest.txt: every release archived in dat/,
// oldest first, with what a client needs to check a database it has made or
// fetched. Plain ASCII text, every line ended by LF:
//
//   # ranvik release manifest 2
//   # TARGET 20261220
//   # WRITTEN 2026-12-21T07:00:00Z
//   # VERSION RECORDS SIZE SHA256 RECORDS_SHA256 FULL_PATH FULL_SIZE
//   20261120 16 412 5f0c...e1 9a3b...07 - -
//   20261220 16 412 c1d2...4f 77e0...aa full/20261220.dat.lzma 301
//
// The first line is exactly "# ranvik release manifest 2"; a reader refuses
// a manifest of another format version with a message that names it. Any
// later line that begins with '#' is a comment, but for two header fields,
// each at most once and before the first release line:
//
//   "# TARGET " VERSION    the release that versions.txt names as the
//                          manifest is written; one that the manifest lists
//   "# WRITTEN " TIME      when it was written, in UTC, as
//                          YYYY-MM-DDTHH:MM:SSZ (year 1970 to 9999)
//
// A manifest that the publisher signs (web/manifest.txt.sig, in the format
// of format/signify_files.h, over its bytes) holds both, so that a client
// with the publisher's key trusts nothing unsigned: neither the target nor
// the age of what it is served. A reader without a key may do without them.
// Every other line is one release, its seven fields separated by single
// spaces:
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

// The header fields; has* false for a field that the manifest leaves out.
struct ManifestHeader {
  bool hasTarget = false;
  uint32_t target = 0;
  bool hasWrittenAt = false;
  int64_t writtenAt = 0;  // seconds since 1970-01-01T00:00:00Z
};

// Where the full copy of `version` lies below web/: "full/<version>.dat.lzma".
std::string FullCopyPath(uint32_t version);

// The manifest's text. `entries` are in rising order of version; the
// header's target, when it has one, is one of them.
std::string EncodeManifest(const std::vector<ManifestEntry>& entries, const ManifestHeader& header = {});

// Reads a manifest's text. kCorruption, naming the line, when the first line
// is not the one above, a line has no LF at its end (the text is cut short),
// or a release line is malformed: fewer than seven fields, an empty field, a
// number that is not decimal or does not fit its field, a digest that is
// not 64 lowercase hex digits, a full path other than FullCopyPath of its
// version or "-", or a version not above the one before; or a header field
// that is malformed, given twice, after a release line, or (the target)
// names no release listed. *header, when given, gets the header fields.
Status DecodeManifest(const std::string& text, std::vector<ManifestEntry>* entries,
                      ManifestHeader* header = nullptr);

// A time as the WRITTEN field gives it, and back; false for another text.
std::string UtcTimeText(int64_t secondsSince1970);
bool UtcTimeOfText(const std::string& text, int64_t* secondsSince1970);

}  // namespace ranvik

#endif  // RANVIK_FORMAT_RELEASE_MANIFEST_H_
