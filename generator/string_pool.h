// Stores each distinct text once and stands for it by its byte offset.
//
// The pool bytes hold every distinct text followed by one NUL, in the order
// of first addition; an offset counts from the pool's first byte. The empty
// text is a text like any other. The pool keeps its own copies, so callers'
// texts may go away. One thread at a time.
#ifndef RANVIK_GENERATOR_STRING_POOL_H_
#define RANVIK_GENERATOR_STRING_POOL_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "format/patch_format.h"

namespace ranvik {

class StringPool {
 public:
  StringPool() = default;
  StringPool(const StringPool&) = delete;
  StringPool& operator=(const StringPool&) = delete;

  // The offset of `text` (NUL-terminated) in this pool, added if new.
  uint32_t AddText(const char* text);
  PoolBytes GetBytes() const { return PoolBytes{bytes_.data(), bytes_.size()}; }

 private:
  uint32_t nextOffset_ = 0;
  // The keys view the table's own copies in keys_, whose elements never move
  // (bytes_ may move as it grows). Lookups compare bytes only.
  std::deque<std::string> keys_;
  std::unordered_map<std::string_view, uint32_t> offsets_;
  std::vector<uint8_t> bytes_;
};

}  // namespace ranvik

#endif  // RANVIK_GENERATOR_STRING_POOL_H_
