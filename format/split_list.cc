#include "format/split_list.h"

#include <cstddef>

namespace ranvik {

SplitList::SplitList(const char16_t* text, char16_t separator, int32_t length) : count_(0) {
  if (length == -1) {
    length = 0;
    while (text[length] != u'\0') ++length;
  }
  if (length <= 0) return;
  text_.assign(text, text + length);
  // Room for a closing separator and a NUL behind it.
  text_.resize(static_cast<std::size_t>(length) + 2, u'\0');
  offsets_.assign(static_cast<std::size_t>(length) + 1, 0);
  const bool closed = text_[length - 1] == separator;
  if (!closed) text_[length] = separator;
  const int32_t last = closed ? length - 1 : length;  // the last separator's position
  // The NUL behind an added separator ends the block and is not scanned: a
  // block cut inside its last line thus gets no extra, empty item.
  for (int32_t i = 0; i <= last; ++i) {
    if (text_[i] != separator) continue;
    text_[i] = u'\0';
    ++count_;
    offsets_[count_] = i + 1;
  }
}

}  // namespace ranvik
