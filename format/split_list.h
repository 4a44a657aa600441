// A block of separator-ended wide-character lines split into its items.
//
// The list keeps its own copy of the block, in which every separator has been
// replaced by a NUL, so that each item is a NUL-terminated text. It is filled
// once by its constructor and never changed afterwards. Safe to read from
// several threads; not copyable.
#ifndef RANVIK_FORMAT_SPLIT_LIST_H_
#define RANVIK_FORMAT_SPLIT_LIST_H_

#include <cstdint>
#include <vector>

namespace ranvik {

class SplitList {
 public:
  // Splits the first `length` characters of `text` (-1: up to its NUL) at
  // `separator`. A last item without a separator behind it still counts; a
  // length of 0 or less gives an empty list.
  SplitList(const char16_t* text, char16_t separator, int32_t length);
  SplitList(SplitList&&) = default;
  SplitList(const SplitList&) = delete;
  SplitList& operator=(const SplitList&) = delete;

  int32_t GetCount() const { return count_; }
  // Item k, 0 <= k < GetCount(); the caller keeps k in range.
  const char16_t* GetItem(int32_t k) const { return text_.data() + offsets_[k]; }

 private:
  std::vector<char16_t> text_;  // the block, separators turned into NULs
  std::vector<int32_t> offsets_;  // entry k: where item k starts
  int32_t count_;
};

}  // namespace ranvik

#endif  // RANVIK_FORMAT_SPLIT_LIST_H_
