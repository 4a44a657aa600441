/*
 * Turns the archived databases into manifest entries and full copies, and publishes them below the
 * web folder. PublishReleaseFiles lists the archives, asks one ReleaseFiles object for the entry
 * of each version, and then writes the signature, the manifest and the clean-up in a fixed order.
 * ReleaseFiles loads the earlier manifest once and reuses what it says where file sizes still
 * agree; otherwise DescribeArchive opens the database and hashes it. The first step that fails
 * ends the run with its status.
 */
#include "publisher/publish_release_files.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

#include "database/ranvik_reader.h"
#include "format/full_copy.h"
#include "format/program_folder.h"
#include "format/published_names.h"
#include "format/records_digest.h"
#include "format/release_names.h"
#include "platform/digest.h"
#include "platform/platform.h"
#include "platform/utf.h"

namespace ranvik {
namespace {

const char kManifestPath[] = "manifest.txt";
constexpr uint64_t kKeyFileLimit = 4096;
const char kFullCopyFolder[] = "full";
const char16_t kFullCopyExtension[] = u".dat.lzma";

std::u16string Child(const std::u16string& folder, const std::u16string& name) {
  return folder + platform::kPathSeparator + name;
}

// Where a path below web/ ('/' between levels) lies on this platform.
std::u16string BelowWeb(const std::u16string& webFolder, const std::string& relativePath) {
  std::u16string path = platform::Utf16FromUtf8(relativePath);
  // Paths in the manifest use '/' on every platform; only the local file path takes the platform's
  // separator.
  std::replace(path.begin(), path.end(), u'/', platform::kPathSeparator);
  return Child(webFolder, path);
}

// Nothing below web/ is written through a link.
Status WriteWhole(const std::u16string& webFolder, const std::u16string& path, const std::string& bytes) {
  return platform::WriteFileInside(webFolder, path, {platform::ByteSpan{bytes.data(), bytes.size()}});
}

// The releases of the manifest in place, by version; none when it cannot be read.
std::map<uint32_t, ManifestEntry> ManifestInPlace(const std::u16string& webFolder) {
  std::string text;
  std::vector<ManifestEntry> entries;
  std::map<uint32_t, ManifestEntry> byVersion;
  // A missing, oversized or undecodable manifest is no error here: the empty map makes
  // ReleaseFiles describe every archive from its own bytes.
  if (!platform::ReadWholeFile(ManifestFile(webFolder), kManifestLimit, &text).ok() ||
      !DecodeManifest(text, &entries).ok()) {
    return byVersion;
  }
  // If a version stands twice, its last entry wins.
  for (const ManifestEntry& entry : entries) byVersion[entry.version] = entry;
  return byVersion;
}

// Removes the full copies that no release of `kept` has.
Status RemoveOtherFullCopies(const std::u16string& webFolder, const std::vector<uint32_t>& kept) {
  std::vector<platform::FolderEntry> entries;
  RANVIK_RETURN_IF_ERROR(platform::ListFolderInside(webFolder, FullCopyFolder(webFolder), &entries));
  for (const platform::FolderEntry& entry : entries) {
    const std::u16string& name = entry.name;
    // The minimum keeps the subtraction from wrapping for names shorter than the 9 characters of
    // the extension. A name of 12 characters gives a stem of 3; one of 5 gives 0 and then fails
    // the comparison.
    const size_t stem = name.size() - std::min(name.size(), std::char_traits<char16_t>::length(kFullCopyExtension));
    uint32_t version = 0;
    if (name.compare(stem, std::u16string::npos, kFullCopyExtension) != 0 ||
        !VersionOfName(name.substr(0, stem), &version) ||
        std::find(kept.begin(), kept.end(), version) != kept.end()) {
      // Files whose names do not read as a version's full copy are left in place, as are the kept
      // versions.
      continue;
    }
    RANVIK_RETURN_IF_ERROR(platform::RemoveFileInside(webFolder, Child(FullCopyFolder(webFolder), name)));
  }
  return Status::OK();
}

// Makes the manifest entries of one publishing run. The earlier manifest is read in the
// constructor, so the object must exist before the new one is written. With kFromArchives the map
// stays empty, both lookups miss, and digests and full copies are all made again.
class ReleaseFiles {
 public:
  ReleaseFiles(const std::u16string& datFolder, const std::u16string& webFolder, ArchiveDigests digests)
      : datFolder_(datFolder),
        webFolder_(webFolder),
        known_(digests == ArchiveDigests::kFromManifest ? ManifestInPlace(webFolder)
                                                        : std::map<uint32_t, ManifestEntry>()) {}

  // The manifest's line of `version`, with its full copy when `withFullCopy`.
  Status Entry(uint32_t version, bool withFullCopy, ManifestEntry* entry) {
    // Stays empty when Describe answers from the manifest, which tells the code below that the
    // archive still has to be read before it can be compressed.
    std::string database;
    RANVIK_RETURN_IF_ERROR(Describe(version, entry, &database));
    if (!withFullCopy) return Status::OK();
    entry->fullPath = FullCopyPath(version);
    const auto known = known_.find(version);
    uint64_t size = 0;
    // Reuse needs an earlier entry that names a full copy and a file of exactly that size; the
    // contents are not read. If the manifest says 5000 bytes and the file has 4999, the copy is
    // made again.
    if (known != known_.end() && !known->second.fullPath.empty() &&
        platform::FileSizeOf(FullCopyFile(webFolder_, version), &size).ok() && size == known->second.fullSize) {
      entry->fullSize = size;
      return Status::OK();
    }
    // DescribeArchive clears the full copy's fields, so the path set above has to be set again
    // below.
    if (database.empty()) RANVIK_RETURN_IF_ERROR(DescribeArchive(datFolder_, version, entry, &database));
    std::string fullCopy;
    RANVIK_RETURN_IF_ERROR(EncodeFullCopy(database, &fullCopy).Within(ArchiveText(version)));
    entry->fullPath = FullCopyPath(version);
    entry->fullSize = fullCopy.size();
    // Written while the entries are still being gathered, so a full copy is in place before any
    // manifest can name it.
    return WriteWhole(webFolder_, FullCopyFile(webFolder_, version), fullCopy);
  }

 private:
  std::string ArchiveText(uint32_t version) const {
    return platform::Utf8FromUtf16(Child(datFolder_, ArchiveName(version)));
  }

  // The manifest's digests where it holds them for an archive of the same
  // size, else the archive read and described (into *database).
  Status Describe(uint32_t version, ManifestEntry* entry, std::string* database) {
    const auto known = known_.find(version);
    uint64_t size = 0;
    // A version that is not listed, a size that differs and a size that cannot be read all lead to
    // a full description of the archive.
    if (known != known_.end() &&
        platform::FileSizeOf(Child(datFolder_, ArchiveName(version)), &size).ok() && size == known->second.size) {
      *entry = known->second;
      // The earlier entry may name a full copy that this version no longer keeps. Entry fills
      // these fields again for the versions that do.
      entry->fullPath.clear();
      entry->fullSize = 0;
      return Status::OK();
    }
    return DescribeArchive(datFolder_, version, entry, database);
  }

  const std::u16string datFolder_;
  const std::u16string webFolder_;
  const std::map<uint32_t, ManifestEntry> known_;
};

}  // namespace

Status ListArchives(const std::u16string& datFolder, std::vector<uint32_t>* versions) {
  std::vector<platform::FolderEntry> entries;
  RANVIK_RETURN_IF_ERROR(platform::ListFolderInside(datFolder, datFolder, &entries));
  versions->clear();
  for (const platform::FolderEntry& entry : entries) {
    uint32_t version = 0;
    // A link is no archive of ours, whatever its name: it is never followed.
    if (!entry.isLink && VersionOfArchiveName(entry.name, &version)) versions->push_back(version);
  }
  // The binary searches in VersionsWithFullCopies and PublishReleaseFiles need this order.
  std::sort(versions->begin(), versions->end());
  return Status::OK();
}

std::vector<uint32_t> VersionsWithFullCopies(const std::vector<uint32_t>& archived, uint32_t target) {
  std::vector<uint32_t> kept;
  // Finds the first archive that is not older than the target. For the archives 10, 20 and 30,
  // target 30 keeps 30 and 20, target 25 keeps only 20, and target 5 keeps none.
  const auto at = std::lower_bound(archived.begin(), archived.end(), target);
  if (at != archived.end() && *at == target) kept.push_back(target);
  if (at != archived.begin()) kept.push_back(*(at - 1));
  return kept;
}

Status DescribeArchive(const std::u16string& datFolder, uint32_t version, ManifestEntry* entry,
                       std::string* database) {
  const std::u16string path = Child(datFolder, ArchiveName(version));
  const std::string what = platform::Utf8FromUtf16(path);
  std::unique_ptr<RanvikReader> reader;
  RANVIK_RETURN_IF_ERROR(RanvikReader::Open(path, FileAccess::kRead, &reader));
  const DatabaseInfo info = reader->GetInfo();
  // The name alone does not decide the version: an archive renamed to another version is refused
  // before it is hashed.
  if (info.version != version) return Status::Corruption(what, "holds version " + VersionText(info.version));
  // The reader holds the very bytes that it checked.
  const platform::ByteSpan bytes = reader->FileBytes();
  database->assign(static_cast<const char*>(bytes.data), bytes.size);
  entry->version = version;
  entry->records = info.recordCount;
  entry->size = static_cast<uint32_t>(database->size());
  entry->fullPath.clear();
  entry->fullSize = 0;
  // This digest covers the file's bytes as they lie on disk; the one below covers the decoded
  // records, added in index order.
  RANVIK_RETURN_IF_ERROR(platform::Sha256OfBytes(*database, &entry->sha256).Within(what));
  RecordsDigest digest;
  RANVIK_RETURN_IF_ERROR(digest.Init());
  // Records are numbered from 1, so the last index is the count itself.
  for (uint32_t k = 1; k <= info.recordCount; ++k) {
    const LocateResult record = reader->GetRecord(k);
    RANVIK_RETURN_IF_ERROR(digest.Add(record.startIP, record.endIP, record.country, record.area));
  }
  return digest.Final(&entry->recordsSha256).Within(what);
}

std::u16string FullCopyFile(const std::u16string& webFolder, uint32_t version) {
  return BelowWeb(webFolder, FullCopyPath(version));
}

std::u16string FullCopyFolder(const std::u16string& webFolder) { return BelowWeb(webFolder, kFullCopyFolder); }

std::u16string ManifestFile(const std::u16string& webFolder) { return BelowWeb(webFolder, kManifestPath); }

std::u16string SignatureFile(const std::u16string& webFolder) { return BelowWeb(webFolder, kSignatureName); }

Status ReadReleaseKey(const std::u16string& programFolder, bool* hasKey, SecretKey* key) {
  const std::u16string path = SecretKeyFileIn(programFolder);
  const std::string what = platform::Utf8FromUtf16(path);
  std::string text;
  const Status read = platform::ReadWholeFile(path, kKeyFileLimit, &text);
  *hasKey = !read.IsNotFound();
  // A missing key file is a success that leaves *key untouched. Other read failures leave *hasKey
  // true, so callers must check the status first.
  if (!*hasKey) return Status::OK();
  RANVIK_RETURN_IF_ERROR(read);
  RANVIK_RETURN_IF_ERROR(DecodeSecretKeyFile(text, key).Within(what));
  // A key that cannot sign is found now, before a release changes anything.
  Signature trial;
  bool valid = false;
  // The path merely serves as a message to sign, and the trial signature is dropped. Checking it
  // against the public key from the same file catches two halves that do not belong together.
  RANVIK_RETURN_IF_ERROR(SignMessage(*key, what, &trial).Within(what));
  RANVIK_RETURN_IF_ERROR(VerifyMessage(key->publicKey, what, trial, &valid).Within(what));
  if (!valid) return Status::InvalidArgument(what, "its public key is not the one of its seed");
  return Status::OK();
}

Status PublishReleaseFiles(const std::u16string& datFolder, const std::u16string& webFolder, uint32_t target,
                           ArchiveDigests digests, const SecretKey* key) {
  std::vector<uint32_t> versions;
  RANVIK_RETURN_IF_ERROR(ListArchives(datFolder, &versions));
  // Comes before the entries because Entry writes into this folder, and the clean-up at the end
  // lists it even when no version keeps a full copy.
  RANVIK_RETURN_IF_ERROR(platform::CreateFolderInside(webFolder, FullCopyFolder(webFolder)));
  const std::vector<uint32_t> kept = VersionsWithFullCopies(versions, target);
  ReleaseFiles files(datFolder, webFolder, digests);
  std::vector<ManifestEntry> entries;
  for (const uint32_t version : versions) {
    ManifestEntry entry;
    // An error here returns before the signature and the manifest are touched, though full copies
    // made for earlier versions stay.
    RANVIK_RETURN_IF_ERROR(files.Entry(version, std::find(kept.begin(), kept.end(), version) != kept.end(), &entry));
    entries.push_back(entry);
  }
  ManifestHeader header;
  // The target may have no archive; the header then carries its number with hasTarget false.
  header.hasTarget = std::binary_search(versions.begin(), versions.end(), target);
  header.target = target;
  header.hasWrittenAt = true;
  header.writtenAt = static_cast<int64_t>(std::time(nullptr));
  const std::string manifest = EncodeManifest(entries, header);
  if (key != nullptr) {
    Signature signature;
    // Signs the same string that is written below. Encoding the manifest a second time could give
    // another time of writing, and the signature would not match.
    RANVIK_RETURN_IF_ERROR(SignMessage(*key, manifest, &signature));
    RANVIK_RETURN_IF_ERROR(WriteWhole(webFolder, SignatureFile(webFolder),
                                      EncodeSignatureFile(signature, platform::Utf8FromUtf16(PublicKeyFileIn(u"")))));
  }
  RANVIK_RETURN_IF_ERROR(WriteWhole(webFolder, ManifestFile(webFolder), manifest));
  if (key == nullptr) RANVIK_RETURN_IF_ERROR(platform::RemoveFileInside(webFolder, SignatureFile(webFolder)));
  // The new manifest is already in place here, so an error from this step means leftover full
  // copies, not an unpublished manifest.
  return RemoveOtherFullCopies(webFolder, kept);
}

}  // namespace ranvik
