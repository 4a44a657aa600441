/*
 * Picks the target release from the text of the version list: the largest line that reads as a
 * 32-bit decimal number. Lines that don't are passed over, not reported.
 */
#include "client/target_version.h"

#include "publisher/version_list.h"

namespace ranvik {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// The line's value when it is a decimal number, blanks around it allowed,
// that fits in 32 bits.
bool DecimalVersion(const char16_t* line, uint32_t* version) {
  while (IsBlank(*line)) ++line;
  uint64_t value = 0;
  const char16_t* digit = line;
  for (; *digit >= u'0' && *digit <= u'9'; ++digit) {
    value = value * 10 + static_cast<uint64_t>(*digit - u'0');
    // Checked after each digit, so value is below 2^32 at the next multiplication and a line of
    // any length cannot overflow 64 bits.
    if (value > UINT32_MAX) return false;
  }
  // No digit was read, as for a blank line or "-1".
  if (digit == line) return false;
  while (IsBlank(*digit)) ++digit;
  if (*digit != u'\0') return false;
  *version = static_cast<uint32_t>(value);
  return true;
}

}  // namespace

Status ReadTargetVersion(const std::string& versionsTxt, const std::string& url, uint32_t* target) {
  const SplitList lines = ParseVersionList(versionsTxt);
  bool found = false;
  for (int32_t k = 0; k < lines.GetCount(); ++k) {
    uint32_t version;
    // *target is read only once found is set, so the caller need not initialize it.
    if (DecimalVersion(lines.GetItem(k), &version) && (!found || version > *target)) {
      *target = version;
      found = true;
    }
  }
  if (!found) return Status::Corruption(url, "section [versions] names no release");
  return Status::OK();
}

}  // namespace ranvik
