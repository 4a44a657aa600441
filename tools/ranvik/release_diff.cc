#include "tools/ranvik/release_diff.h"

#include <algorithm>
#include <cstring>

namespace ranvik_cli {
namespace {

constexpr uint64_t kLastAddress = 0xFFFFFFFFu;

// The addresses that one record holds, as the lookup gives them.
struct Span {
  uint64_t start;
  uint64_t end;
  const ranvik::LocateResult* record;
};

// The spans of a record list: ascending, none overlapping, none empty.
std::vector<Span> SpansOf(const std::vector<ranvik::LocateResult>& records) {
  std::vector<Span> spans;
  bool started = false;
  uint32_t lastStart = 0;
  for (const ranvik::LocateResult& record : records) {
    if (started && record.startIP <= lastStart) continue;  // the lookup never gives this record
    started = true;
    lastStart = record.startIP;
    if (!spans.empty() && spans.back().end >= record.startIP) spans.back().end = record.startIP - 1u;
    if (record.endIP >= record.startIP) spans.push_back({record.startIP, record.endIP, &record});
  }
  return spans;
}

// Records that share a text point at it alike, so most comparisons end at the pointers.
bool SameText(const char* a, const char* b) { return a == b || std::strcmp(a, b) == 0; }

bool SameLocation(const ranvik::LocateResult* a, const ranvik::LocateResult* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return SameText(a->country, b->country) && SameText(a->area, b->area);
}

// Walks the spans of one release along the addresses.
class SpanCursor {
 public:
  explicit SpanCursor(const std::vector<Span>& spans) : spans_(spans) {}

  // Moves to the span that holds `at` or the first above it.
  void SeekTo(uint64_t at) {
    while (next_ < spans_.size() && spans_[next_].end < at) ++next_;
  }
  // The record that holds `at`, or null.
  const ranvik::LocateResult* RecordAt(uint64_t at) const {
    return next_ < spans_.size() && spans_[next_].start <= at ? spans_[next_].record : nullptr;
  }
  // The last address from `at` on that the answer of RecordAt stays the same for.
  uint64_t SameUpTo(uint64_t at) const {
    if (next_ == spans_.size()) return kLastAddress;
    return spans_[next_].start <= at ? spans_[next_].end : spans_[next_].start - 1;
  }

 private:
  const std::vector<Span>& spans_;
  size_t next_ = 0;
};

}  // namespace

std::vector<RangeDifference> DiffReleases(const std::vector<ranvik::LocateResult>& older,
                                          const std::vector<ranvik::LocateResult>& newer) {
  const std::vector<Span> olderSpans = SpansOf(older);
  const std::vector<Span> newerSpans = SpansOf(newer);
  SpanCursor olderCursor(olderSpans);
  SpanCursor newerCursor(newerSpans);
  std::vector<RangeDifference> differences;
  // Each step takes the addresses up to the next start or end in either list,
  // so the walk ends after at most two steps per span.
  for (uint64_t at = 0; at <= kLastAddress;) {
    olderCursor.SeekTo(at);
    newerCursor.SeekTo(at);
    const ranvik::LocateResult* was = olderCursor.RecordAt(at);
    const ranvik::LocateResult* is = newerCursor.RecordAt(at);
    const uint64_t end = std::min(olderCursor.SameUpTo(at), newerCursor.SameUpTo(at));
    if (!SameLocation(was, is)) {
      const RangeChange kind = was == nullptr ? kInserted : is == nullptr ? kDeleted : kChanged;
      RangeDifference* last = differences.empty() ? nullptr : &differences.back();
      if (last != nullptr && last->kind == kind && uint64_t{last->end} + 1 == at && SameLocation(last->older, was) &&
          SameLocation(last->newer, is)) {
        last->end = static_cast<uint32_t>(end);
      } else {
        differences.push_back({kind, static_cast<uint32_t>(at), static_cast<uint32_t>(end), was, is});
      }
    }
    at = end + 1;
  }
  return differences;
}

DifferenceCounts CountDifferences(const std::vector<RangeDifference>& differences) {
  DifferenceCounts counts{};
  for (const RangeDifference& difference : differences) {
    ++counts.ranges[difference.kind];
    counts.addresses[difference.kind] += uint64_t{difference.end} - difference.start + 1;
  }
  return counts;
}

}  // namespace ranvik_cli
