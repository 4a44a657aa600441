#include "format/target_version.h"

#include "format/release_names.h"
#include "format/version_list.h"

namespace ranvik {
namespace {

// The line's version when, blanks around it allowed, it is a version's name
// (release_names.h): the one text that the publisher writes for it.
bool LineVersion(const char16_t* line, uint32_t* version) {
  std::u16string text(line);
  const size_t first = text.find_first_not_of(u" \t");
  if (first == std::u16string::npos) return false;
  const size_t last = text.find_last_not_of(u" \t");
  return VersionOfName(text.substr(first, last - first + 1), version);
}

}  // namespace

Status ReadTargetVersion(const std::string& versionsTxt, const std::string& url, uint32_t* target) {
  const SplitList lines = ParseVersionList(versionsTxt);
  bool found = false;
  for (int32_t k = 0; k < lines.GetCount(); ++k) {
    uint32_t version;
    // Version 0 is a database without a date, which no client takes.
    if (LineVersion(lines.GetItem(k), &version) && version != 0 && (!found || version > *target)) {
      *target = version;
      found = true;
    }
  }
  if (!found) return Status::Corruption(url, "section [versions] names no release");
  return Status::OK();
}

}  // namespace ranvik
