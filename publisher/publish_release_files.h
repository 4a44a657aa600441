// The release files beside the patches in web/: a full copy of every release
// archived in dat/ (web/full/<version>.dat.lzma, see format/full_copy.h)
// and the manifest that lists them all (web/manifest.txt, see
// format/release_manifest.h).
//
// Made after each release, once the version list is published: the full copy
// of the new version always (over any earlier one), the full copy of every
// other archive that has none yet, so that a lost one comes back with the
// next release, and then the manifest, rebuilt from everything in dat/.
// Archives are the files in dat/ named "<version>.dat" with the version as
// "%d" prints it; other files there are left out.
//
// Each file is written under a temporary name and renamed into place, so it
// appears whole or not at all. The manifest is written last and only when
// every full copy is in place: after a failure it is as it was, and the full
// copies that were made stay (each is a correct copy of its archive).
// Single-threaded.
#ifndef RANVIK_PUBLISHER_PUBLISH_RELEASE_FILES_H_
#define RANVIK_PUBLISHER_PUBLISH_RELEASE_FILES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"
#include "format/release_manifest.h"

namespace ranvik {

// `datFolder` and `webFolder` as the release driver builds them. kCorruption
// for an archive that is no valid database or holds another version than its
// name says; kIoError when a file cannot be read or written.
Status PublishReleaseFiles(const std::u16string& datFolder, const std::u16string& webFolder, uint32_t newVersion);

// What the above is made of, for the check of a published folder:

// The versions of the archives in dat/, in rising order.
Status ListArchives(const std::u16string& datFolder, std::vector<uint32_t>* versions);

// Reads the archive of `version` into *database and describes it as the
// manifest does, but for the size of its full copy (left 0). Fails as
// PublishReleaseFiles does for that archive.
Status DescribeArchive(const std::u16string& datFolder, uint32_t version, ManifestEntry* entry,
                       std::string* database);

// Where the full copy of `version` and the manifest lie on this platform.
std::u16string FullCopyFile(const std::u16string& webFolder, uint32_t version);
std::u16string ManifestFile(const std::u16string& webFolder);

}  // namespace ranvik

#endif  // RANVIK_PUBLISHER_PUBLISH_RELEASE_FILES_H_
