// The release files beside the patches in web/: the manifest, which lists
// every release archived in dat/ with its digests (web/manifest.txt, see
// format/release_manifest.h), and the full copies of the newest two
// releases (web/full/<version>.dat.lzma, see format/full_copy.h).
//
// Clients take a full copy of the release that the list names, the target;
// one that read the list just before a release switched it takes the full
// copy of the release before. So only those two have full copies: the
// target's and that of the newest archive older than the target. Every
// other release's full copy is removed once the manifest no longer names it,
// while the manifest still lists every release's digests, which chains of
// patches need.
//
// Made after each release, once the version list is published, and by the
// repair of web/: a kept full copy is made only when the manifest does not
// vouch for the one in place (names it with its size), so a release
// compresses its own full copy alone; an archive is described (read and
// hashed) only when the manifest does not hold its digests yet. Archives
// never change, so an entry of the same version and size holds.
// Archives are the files in dat/ named "<version>.dat" with the version's
// name (format/release_names.h); other files there are left out.
//
// With the program folder's secret key, the manifest is signed: its
// signature (web/manifest.txt.sig, format/signify_files.h) is written just
// before it, so that a client never sees the new manifest with no signature
// of it; without a key a signature left from before is removed after it.
//
// Each file is written under a temporary name and renamed into place, so it
// appears whole or not at all. Nothing below web/ is written, removed or
// listed through a link (platform.h, the folders of our own): a link there
// fails the publishing, and dat/ has no archive behind a link. The manifest is written once every kept full
// copy is in place, and the full copies that it no longer names are removed
// after it: after a failure the manifest is as it was, and whatever it
// names is still there. Single-threaded.
#ifndef RANVIK_PUBLISHER_PUBLISH_RELEASE_FILES_H_
#define RANVIK_PUBLISHER_PUBLISH_RELEASE_FILES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "format/release_manifest.h"
#include "format/signify_files.h"
#include "platform/status.h"

namespace ranvik {

// Where the digests come from: the manifest in place, for the archives that
// it lists (a release), or the archives alone, and every kept full copy made
// anew (a repair, which trusts no manifest).
enum class ArchiveDigests { kFromManifest, kFromArchives };

// `datFolder` and `webFolder` as the release driver builds them; `target`
// is the version that the list names, which the manifest names too, with
// the time of writing. `key` signs the manifest; nullptr leaves it
// unsigned. kCorruption for an archive that is no valid database or holds
// another version than its name says; kIoError when a file cannot be read
// or written.
Status PublishReleaseFiles(const std::u16string& datFolder, const std::u16string& webFolder, uint32_t target,
                           ArchiveDigests digests, const SecretKey* key);

// The secret key of `programFolder`: *hasKey false when there is no key
// file. A key file that cannot be read, is no secret key or cannot sign
// fails, with the file named.
Status ReadReleaseKey(const std::u16string& programFolder, bool* hasKey, SecretKey* key);

// What the above is made of, for the check of a published folder:

// The versions of the archives in dat/, in rising order.
Status ListArchives(const std::u16string& datFolder, std::vector<uint32_t>* versions);

// The versions, of rising `archived` ones, whose full copies are published
// when the list names `target`.
std::vector<uint32_t> VersionsWithFullCopies(const std::vector<uint32_t>& archived, uint32_t target);

// Reads the archive of `version` into *database and describes it as the
// manifest does, but for its full copy (left out). Fails as
// PublishReleaseFiles does for that archive.
Status DescribeArchive(const std::u16string& datFolder, uint32_t version, ManifestEntry* entry,
                       std::string* database);

// Where the full copy of `version`, the full copies' folder and the manifest
// lie on this platform.
std::u16string FullCopyFile(const std::u16string& webFolder, uint32_t version);
std::u16string FullCopyFolder(const std::u16string& webFolder);
std::u16string ManifestFile(const std::u16string& webFolder);
std::u16string SignatureFile(const std::u16string& webFolder);

}  // namespace ranvik

#endif  // RANVIK_PUBLISHER_PUBLISH_RELEASE_FILES_H_
