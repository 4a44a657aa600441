/*
 * Builds the relative path of a patch and the full URL of a published file, as plain text without
 * escaping.
 */
#include "client/published_names.h"

namespace ranvik {
namespace {

// The cast prints 4294967295 as -1.
std::string VersionName(uint32_t version) { return std::to_string(static_cast<int32_t>(version)); }

}  // namespace

std::string PatchPath(uint32_t older, uint32_t newer) {
  return VersionName(newer) + "/" + VersionName(older) + "-" + VersionName(newer) + ".dif";
}

std::string JoinUrl(const std::string& baseUrl, const std::string& path) {
  size_t end = baseUrl.size();
  while (end > 0 && baseUrl[end - 1] == '/') --end;
  return baseUrl.substr(0, end) + "/" + path;
}

}  // namespace ranvik
