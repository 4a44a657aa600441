#include "database/address_index.h"

#include <cassert>
#include <new>

#include "database/little_endian.h"
#include "platform/prefetch.h"

namespace ranvik {
namespace {

constexpr uint32_t kEntrySize = 7;

// The number of the first `count` values at `values`, which never decrease,
// that are at most `value`: a binary search whose steps the processor can run
// ahead without guessing a branch.
uint32_t CountAtMost(const uint16_t* values, uint32_t count, uint16_t value) {
  if (count == 0) return 0;
  const uint16_t* base = values;
  while (count > 1) {
    const uint32_t half = count / 2;
    base = base[half] <= value ? base + half : base;
    count -= half;
  }
  return static_cast<uint32_t>(base - values) + (*base <= value ? 1 : 0);
}

}  // namespace

void AddressIndex::Build(const uint8_t* firstEntry, uint32_t count) {
  assert(!IsBuilt() && count >= 1);
  const uint32_t starts = count - 1;  // the first entry's start IP is never compared
  std::unique_ptr<uint32_t[]> upperHalfStarts(new (std::nothrow) uint32_t[kUpperHalves + 1]);
  std::unique_ptr<uint16_t[]> lowerHalves(new (std::nothrow) uint16_t[starts == 0 ? 1 : starts]);
  if (upperHalfStarts == nullptr || lowerHalves == nullptr) return;

  uint32_t upperHalf = 0;  // slots below it are filled
  uint32_t previous = 0;
  for (uint32_t position = 0; position < starts; ++position) {
    const uint32_t start = LoadLE32(firstEntry + (position + 1) * kEntrySize);
    if (start < previous) return;
    previous = start;
    while (upperHalf <= start >> 16) upperHalfStarts[upperHalf++] = position;
    lowerHalves[position] = static_cast<uint16_t>(start);
  }
  while (upperHalf <= kUpperHalves) upperHalfStarts[upperHalf++] = starts;

  firstEntry_ = firstEntry;
  upperHalfStarts_ = std::move(upperHalfStarts);
  lowerHalves_ = std::move(lowerHalves);
}

uint32_t AddressIndex::Find(uint32_t address) const {
  assert(IsBuilt());
  const uint32_t begin = upperHalfStarts_[address >> 16];
  const uint32_t end = upperHalfStarts_[(address >> 16) + 1];
  // The answer lies between begin and end; the entries at both ends are
  // fetched while the lower halves are searched, which covers the usual
  // handful of start IPs per upper half.
  platform::Prefetch(firstEntry_ + begin * kEntrySize);
  platform::Prefetch(firstEntry_ + end * kEntrySize);
  // Start IPs with a smaller upper half are all at most the address, those
  // with a larger one all above it.
  return begin + CountAtMost(lowerHalves_.get() + begin, end - begin, static_cast<uint16_t>(address));
}

}  // namespace ranvik
