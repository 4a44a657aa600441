// The names of the files that a publisher serves under its base URL, and how
// a client makes a file's URL from them.
#ifndef RANVIK_FORMAT_PUBLISHED_NAMES_H_
#define RANVIK_FORMAT_PUBLISHED_NAMES_H_

#include <cstdint>
#include <string>

namespace ranvik {

constexpr char kVersionListName[] = "versions.txt";
constexpr char kManifestName[] = "manifest.txt";
// The publisher's signature of the manifest (format/signify_files.h).
constexpr char kSignatureName[] = "manifest.txt.sig";

// "<newer>/<older>-<newer>.dif": the patch folder and file as the publisher
// names them (release_names.h).
std::string PatchPath(uint32_t older, uint32_t newer);

// `path` (relative, without a leading '/') below `baseUrl`, joined by
// exactly one '/' whether or not the base URL ends with one.
std::string JoinUrl(const std::string& baseUrl, const std::string& path);

}  // namespace ranvik

#endif  // RANVIK_FORMAT_PUBLISHED_NAMES_H_
