// The journal of a release: what a Dropshelf run is about to do, written
// beside versions.ini before the run's first change and removed after its
// last, so that the next run can finish or undo a run that was stopped
// halfway (release_recovery.h).
//
// The file is UTF-8 text, one item per line, each ended by "\n":
//   ranvik release journal
//   version 20260202          the new version, as its names print it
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

namespace ranvik {

struct ReleaseJournal {
  uint32_t version;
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
