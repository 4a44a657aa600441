/*
 * Builds UTF-16 names for releases, archives and patches, all from the same decimal version text.
 */
#include "database/release_names.h"

#include <algorithm>

namespace ranvik {

std::u16string VersionName(uint32_t version) {
  // The signed cast makes versions from 2^31 up print as negative: 4294967295 gives "-1".
  const std::string digits = std::to_string(static_cast<int32_t>(version));
  return std::u16string(digits.begin(), digits.end());
}

std::u16string ArchiveName(uint32_t version) { return VersionName(version) + u".dat"; }

PatchNames NamesOfPatch(uint32_t oneVersion, uint32_t otherVersion) {
  // Ordered as unsigned numbers, so swapping the arguments changes nothing.
  const std::u16string older = VersionName(std::min(oneVersion, otherVersion));
  const std::u16string newer = VersionName(std::max(oneVersion, otherVersion));
  return PatchNames{newer, older + u"-" + newer + u".dif"};
}

}  // namespace ranvik
