// The names of the files that a publisher serves under its base URL, and how
// a client makes a file's URL from them.
#ifndef RANVIK_CLIENT_PUBLISHED_NAMES_H_
#define RANVIK_CLIENT_PUBLISHED_NAMES_H_

#include <cstdint>
#include <string>

namespace ranvik {

constexpr char kVersionListName[] = "versions.txt";
constexpr char kManifestName[] = "manifest.txt";

// "<newer>/<older>-<newer>.dif", each version in decimal as a signed 32-bit
// number, as the publisher names the patch folders and files.
std::string PatchPath(uint32_t older, uint32_t newer);

// `path` (relative, without a leading '/') below `baseUrl`, joined by
// exactly one '/' whether or not the base URL ends with one.
std::string JoinUrl(const std::string& baseUrl, const std::string& path);

}  // namespace ranvik

#endif  // RANVIK_CLIENT_PUBLISHED_NAMES_H_
