// What differs between two releases in address terms: for every address, the
// location (country and area text) that each release gives it, or none where
// no range holds it. Runs of neighbouring addresses that differ in the same
// way make one range, however the releases cut them into records.
//
// An address lies in a record's range as the format's lookup has it: the
// record is the last one that starts at or below the address, and its range
// reaches the address. So a record whose start does not rise above the one
// before is never given and counts for nothing, and a range that runs into
// the next record's ends where that record starts.
//
// The differences point at the records of the lists, whose texts stay where
// the reader keeps them: nothing is copied, however long or shared a text.
// Plain functions over values; safe from any thread.
#ifndef RANVIK_TOOLS_RANVIK_RELEASE_DIFF_H_
#define RANVIK_TOOLS_RANVIK_RELEASE_DIFF_H_

#include <cstdint>
#include <vector>

#include "database/locate_result.h"

namespace ranvik_cli {

enum RangeChange {
  kInserted,  // only NEW gives these addresses a location
  kDeleted,   // only OLD does
  kChanged,   // both do, and the locations differ
};

struct RangeDifference {
  RangeChange kind;
  uint32_t start;
  uint32_t end;
  const ranvik::LocateResult* older;  // a record of OLD's location for the range; null when inserted
  const ranvik::LocateResult* newer;  // a record of NEW's location; null when deleted
};

// The differences in ascending order of addresses, none overlapping. The
// lists hold the location records of the releases, the version records left
// out; the result points into them.
std::vector<RangeDifference> DiffReleases(const std::vector<ranvik::LocateResult>& older,
                                          const std::vector<ranvik::LocateResult>& newer);

struct DifferenceCounts {
  uint64_t ranges[3];     // by RangeChange
  uint64_t addresses[3];  // by RangeChange
};

DifferenceCounts CountDifferences(const std::vector<RangeDifference>& differences);

}  // namespace ranvik_cli

#endif  // RANVIK_TOOLS_RANVIK_RELEASE_DIFF_H_
