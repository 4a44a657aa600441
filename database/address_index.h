// A compact copy of the start IPs of a database's index, for lookups by
// address that touch two small arrays instead of a binary search over the
// mapped file.
//
// Find gives exactly the entry that the plain binary search over the file's
// index gives (see RanvikReader::Locate): the last entry from the second on
// whose start IP is at most the address, or the first entry when there is
// none. That holds because Build accepts only an index whose start IPs, from
// the second entry on, never decrease; on such an index the plain search's
// answer is the number of those start IPs that are at most the address. Any
// other index (a damaged file) is declined, and the caller keeps to the plain
// search.
//
// Layout: the start IPs are split into their upper and lower 16 bits. A
// table of 2^16 + 1 positions gives, for each upper half, where the start
// IPs with that upper half begin; only their lower halves are stored, 2 bytes
// each. A lookup reads one table slot pair and searches, without branches,
// the few lower halves of its upper half. For 350,000 records that is 256 KiB
// plus 700 KiB, small enough to stay in the processor's caches.
//
// Once built, Find may be called from any number of threads at once.
// Movable, not copyable.
#ifndef RANVIK_DATABASE_ADDRESS_INDEX_H_
#define RANVIK_DATABASE_ADDRESS_INDEX_H_

#include <cstdint>
#include <memory>

namespace ranvik {

class AddressIndex {
 public:
  // Builds the index of the `count` (at least 1) entries of 7 bytes from
  // `firstEntry`, which must all be readable. When their start IPs decrease
  // anywhere from the second entry on, or memory is short, the index stays
  // unbuilt: the caller searches the entries in place.
  void Build(const uint8_t* firstEntry, uint32_t count);
  bool IsBuilt() const { return upperHalfStarts_ != nullptr; }

  // The entry, counted from 0, that the plain search gives for `address`.
  // Also asks the processor to fetch that entry from the view, which the
  // caller reads next. Only on a built index.
  uint32_t Find(uint32_t address) const;

 private:
  static constexpr uint32_t kUpperHalves = 1u << 16;

  const uint8_t* firstEntry_ = nullptr;
  // Slot h: the position among the lower halves of the first start IP whose
  // upper half is at least h; slot 2^16 is the number of start IPs.
  std::unique_ptr<uint32_t[]> upperHalfStarts_;
  // The lower halves of the start IPs of entries 1 to count - 1, in order.
  std::unique_ptr<uint16_t[]> lowerHalves_;
};

}  // namespace ranvik

#endif  // RANVIK_DATABASE_ADDRESS_INDEX_H_
