/*
 * Builds a patch's relative path and puts a path below a base URL, on text alone.
 */
#include "format/published_names.h"

#include "format/release_names.h"
#include "platform/utf.h"

namespace ranvik {

std::string PatchPath(uint32_t older, uint32_t newer) {
  const PatchNames names = NamesOfPatch(older, newer);
  return platform::Utf8FromUtf16(names.folder) + "/" + platform::Utf8FromUtf16(names.file);
}

std::string JoinUrl(const std::string& baseUrl, const std::string& path) {
  // Stops at 0, so an empty base URL, or one of slashes alone, gives "/" + path.
  size_t end = baseUrl.size();
  while (end > 0 && baseUrl[end - 1] == '/') --end;
  return baseUrl.substr(0, end) + "/" + path;
}

}  // namespace ranvik
