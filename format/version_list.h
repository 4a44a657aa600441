// The version list: the lines of section "versions" of versions.ini, one
// decimal version number each, and its published byte copy versions.txt.
//
// The list file's bytes are read once by the caller, so that the list it
// splits and the bytes it may later put back are the same. Free functions,
// one thread at a time per list file.
#ifndef RANVIK_FORMAT_VERSION_LIST_H_
#define RANVIK_FORMAT_VERSION_LIST_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/status.h"
#include "format/split_list.h"

namespace ranvik {

// The largest list file, the one bound of the publisher that writes it, the
// check and the clients that read it: 64 KiB holds six thousand versions
// (a release leaves one), so a larger file is no version list. A release
// never makes the list larger than that.
constexpr size_t kListFileLimit = size_t{64} << 10;

// The lines of the list in file order; empty for a missing file or section.
SplitList ParseVersionList(const std::string& listFileBytes);

// The value of a line as _wtoi reads it: blanks (space, \t, \n, \v, \f, \r)
// skipped, one optional sign, decimal digits up to the first other character;
// 0 without digits, INT32_MIN or INT32_MAX when out of range.
int32_t LineValue(const char16_t* line);

// True when any line's value equals `version` (as 32-bit patterns).
bool ListsVersion(const SplitList& list, uint32_t version);

// The version that a listed line names, when the line is exactly the decimal
// text of a version, as VersionName writes it, and that version's archive is a
// plain file in `datFolder`, no link: the only lines that a patch is made from. Any
// other line names no file of ours; the failure tells why, the line quoted.
Status ArchivedVersionOf(const char16_t* line, const std::u16string& datFolder, uint32_t* version);

// Replaces the list by the one line `versionText`, keeping the rest of
// `earlierBytes` (the file as it was read), through a temporary file renamed
// into place. On failure the old file is unchanged; TooLarge, and nothing
// written, when the new file would exceed kListFileLimit (the section is
// rewritten with CRLF line ends, so an LF-only file grows).
Status ReplaceVersionList(const std::u16string& listFile, const std::string& earlierBytes,
                        const std::u16string& versionText);

// Publishes the list: an atomic byte copy of the list file over
// `publishedList` in `webFolder`, which must be no link (the list file may be).
Status PublishVersionList(const std::u16string& listFile, const std::u16string& webFolder,
                          const std::u16string& publishedList);

}  // namespace ranvik

#endif  // RANVIK_FORMAT_VERSION_LIST_H_
