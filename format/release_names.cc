#include "format/release_names.h"

#include <algorithm>
#include <cstdint>

namespace ranvik {
namespace {

// The name without `extension`, which it must end with after at least one character.
bool StemOf(const std::u16string& name, const std::u16string& extension, std::u16string* stem) {
  if (name.size() <= extension.size() || name.compare(name.size() - extension.size(), extension.size(), extension) != 0) {
    return false;
  }
  *stem = name.substr(0, name.size() - extension.size());
  return true;
}

}  // namespace

std::string VersionText(uint32_t version) { return std::to_string(static_cast<int32_t>(version)); }

std::u16string VersionName(uint32_t version) {
  const std::string digits = VersionText(version);
  return std::u16string(digits.begin(), digits.end());
}

bool VersionOfText(const std::string& text, uint32_t* version) {
  return VersionOfName(std::u16string(text.begin(), text.end()), version);
}

std::u16string ArchiveName(uint32_t version) { return VersionName(version) + u".dat"; }

PatchNames NamesOfPatch(uint32_t oneVersion, uint32_t otherVersion) {
  const std::u16string older = VersionName(std::min(oneVersion, otherVersion));
  const std::u16string newer = VersionName(std::max(oneVersion, otherVersion));
  return PatchNames{newer, older + u"-" + newer + u".dif"};
}

bool VersionOfName(const std::u16string& name, uint32_t* version) {
  // A sign and the ten digits of a 32-bit number at most, so that the value cannot overflow.
  if (name.empty() || name.size() > 11) return false;
  const bool negative = name[0] == u'-';
  int64_t value = 0;
  for (size_t k = negative ? 1 : 0; k < name.size(); ++k) {
    if (name[k] < u'0' || name[k] > u'9') return false;
    value = value * 10 + (name[k] - u'0');
  }
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return false;
  *version = static_cast<uint32_t>(static_cast<int32_t>(value));
  // Leading zeros, "-0" and a lone sign print otherwise.
  return VersionName(*version) == name;
}

bool VersionOfArchiveName(const std::u16string& name, uint32_t* version) {
  std::u16string stem;
  return StemOf(name, u".dat", &stem) && VersionOfName(stem, version);
}

bool VersionsOfPatchName(const std::u16string& name, uint32_t* olderVersion, uint32_t* newerVersion) {
  std::u16string pair;
  if (!StemOf(name, u".dif", &pair)) return false;
  // The newer version may itself begin with '-', so try each '-' as the one between the two.
  for (size_t dash = pair.find(u'-', 1); dash != std::u16string::npos; dash = pair.find(u'-', dash + 1)) {
    uint32_t older = 0;
    uint32_t newer = 0;
    if (VersionOfName(pair.substr(0, dash), &older) && VersionOfName(pair.substr(dash + 1), &newer) &&
        older < newer) {
      *olderVersion = older;
      *newerVersion = newer;
      return true;
    }
  }
  return false;
}

}  // namespace ranvik
