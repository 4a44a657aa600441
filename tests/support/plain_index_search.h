// The record number that the plain binary search over a database file's index
// gives for an address, read straight from the file's bytes: the reference
// for the reader's own lookup. An entry that does not lie wholly inside the
// file counts as lying above every address. Header only, so that the fuzz
// targets and the benchmarks use it as well as the tests.
#ifndef RANVIK_TESTS_SUPPORT_PLAIN_INDEX_SEARCH_H_
#define RANVIK_TESTS_SUPPORT_PLAIN_INDEX_SEARCH_H_

#include <cstddef>
#include <cstdint>

#include "database/little_endian.h"

namespace ranvik_test {

// `file` holds `size` bytes of a file that passed the validity rules.
inline uint32_t PlainIndexSearch(const uint8_t* file, size_t size, uint32_t address) {
  const uint32_t first = ranvik::LoadLE32(file);
  const uint32_t count = (ranvik::LoadLE32(file + 4) - first) / 7 + 1;
  uint32_t lo = 0;
  uint32_t hi = count;
  while (lo < hi - 1) {
    const uint32_t mid = (lo + hi) >> 1;
    const uint32_t entry = first + mid * 7;  // file offsets wrap modulo 2^32
    const bool inFile = entry < size && size - entry >= 7;
    if (!inFile || address < ranvik::LoadLE32(file + entry)) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return lo + 1;
}

}  // namespace ranvik_test

#endif  // RANVIK_TESTS_SUPPORT_PLAIN_INDEX_SEARCH_H_
