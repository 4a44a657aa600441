// The journal of a release: what a Dropshelf run is about to do, written
// beside versions.ini before the run's first change and removed after its
// last, so that the next run can finish or undo a run that was stopped
// halfway (release_recovery.h). The archive's size and digest are what
// proves that an archive was made by the stopped run, and so may be removed.
//
// The file is UTF-8 text, one item per line, each ended by "\n":
//   ranvik release journal
//   version 20260202          the new version, as its names print it
//   archive 1234 3a7bd3...    the size and SHA-256 of the archive that the
//                             run is about to make, dat/<version>.dat
//   listed 20260101           one line per line of the list before the run,
//   listed abc                exactly as read, in list order
// Pure functions; safe from any thread.
#ifndef RANVIK_PUBLISHER_RELEASE_JOURNAL_H_
#define RANVIK_PUBLISHER_RELEASE_JOURNAL_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"
#include "format/split_list.h"
#include "format/version_list.h"

namespace ranvik {

// A journal keeps the lines of a list of at most kListFileLimit bytes: a line
// of one byte, its line end, takes "listed " and "\n" around it, and no line
// grows more than that, so a journal is within eight times the list's limit
// and the lines before the list.
constexpr uint64_t kJournalFileLimit = 8 * uint64_t{kListFileLimit} + 256;

struct ReleaseJournal {
  uint32_t version;
  uint64_t archiveSize;
  std::string archiveSha256;  // 64 lowercase hex digits
  std::vector<std::u16string> listed;  // no line holds a line end
};

// The lines of a list, as a journal keeps them.
std::vector<std::u16string> LinesOf(const SplitList& list);

// The journal's lines as a list again, the same items in the same order.
SplitList ListedLines(const ReleaseJournal& journal);

std::string EncodeReleaseJournal(const ReleaseJournal& journal);

// Corruption when `bytes` are not a journal as EncodeReleaseJournal writes it.
Status DecodeReleaseJournal(const std::string& bytes, ReleaseJournal* journal);

}  // namespace ranvik

#endif  // RANVIK_PUBLISHER_RELEASE_JOURNAL_H_
