// Database files laid out as other tools lay them out: the same records as
// our builder is given, read back the same by our reader, but in bytes that
// our builder never makes. Real releases come in such layouts, and what a
// release is must not hang on them.
//
// Needs nothing of the test framework, so that a benchmark's program can
// re-lay real releases with it. Plain functions over values; safe from any
// thread.
#ifndef RANVIK_TESTS_SUPPORT_FOREIGN_LAYOUTS_H_
#define RANVIK_TESTS_SUPPORT_FOREIGN_LAYOUTS_H_

#include <ostream>
#include <string>
#include <vector>

#include "database/database_builder.h"
#include "platform/status.h"

namespace ranvik_test {

enum class ForeignLayout {
  // No full redirects: every record has its own fields, inline, or a text
  // redirect (0x02) to the tail of a text stored earlier, often into the
  // middle of a longer one ("电信" inside "福建省电信"), wherever the
  // redirect is shorter than the text and the text is of at most 64 bytes.
  kSharedTails,
  // Every distinct text once, in a block right after the header; every
  // record is its end IP and two text redirects into that block.
  kTextsAhead,
  // Records stored from the last index entry to the first; a location seen
  // before is a full redirect (0x01) to it, a new one has its texts inline.
  kReversedRecords,
};

inline constexpr ForeignLayout kForeignLayouts[] = {ForeignLayout::kSharedTails, ForeignLayout::kTextsAhead,
                                                    ForeignLayout::kReversedRecords};

// "shared_tails", "texts_ahead", "reversed_records".
const char* NameOf(ForeignLayout layout);
// The layout of that name; false when there is none.
bool ForeignLayoutNamed(const std::string& name, ForeignLayout* layout);
inline void PrintTo(ForeignLayout layout, std::ostream* os) { *os << NameOf(layout); }

// Lays out `records` (in index order, as for BuildDatabase) in `layout`.
// Texts that may not stand inline where they would are stored apart and
// redirected to, as the format asks. Fails, leaving *file empty, for no
// records (InvalidArgument), and when a record or a redirect target would
// lie beyond the first 16 MiB or the file would reach 4 GiB (TooLarge).
ranvik::Status LayOutForeign(ForeignLayout layout, const std::vector<ranvik::BuildRecord>& records,
                             std::string* file);

}  // namespace ranvik_test

#endif  // RANVIK_TESTS_SUPPORT_FOREIGN_LAYOUTS_H_
