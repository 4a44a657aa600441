/*
 * Looks each text up by content before adding it, so repeated texts share one offset.
 */
#include "generator/string_pool.h"

#include <cstring>

namespace ranvik {

uint32_t StringPool::AddText(const char* text) {
  const std::string_view key(text, std::strlen(text));
  const auto found = offsets_.find(key);
  if (found != offsets_.end()) return found->second;

  const uint32_t offset = nextOffset_;
  keys_.emplace_back(key);
  offsets_.emplace(keys_.back(), offset);
  bytes_.insert(bytes_.end(), key.begin(), key.end());
  bytes_.push_back(0);
  // Adding "ab" and then "c" gives offsets 0 and 3, the NUL included.
  nextOffset_ += static_cast<uint32_t>(key.size() + 1);
  return offset;
}

}  // namespace ranvik
