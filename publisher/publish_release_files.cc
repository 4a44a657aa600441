#include "publisher/publish_release_files.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "database/ranvik_reader.h"
#include "format/release_names.h"
#include "format/full_copy.h"
#include "platform/digest.h"
#include "platform/folder_listing.h"
#include "platform/platform.h"
#include "platform/utf.h"
#include "format/release_manifest.h"

namespace ranvik {
namespace {

std::u16string Child(const std::u16string& folder, const std::u16string& name) {
  return folder + platform::kPathSeparator + name;
}

// Where a path below web/ ('/' between levels) lies on this platform.
std::u16string BelowWeb(const std::u16string& webFolder, const std::string& relativePath) {
  std::u16string path = platform::Utf16FromUtf8(relativePath);
  std::replace(path.begin(), path.end(), u'/', platform::kPathSeparator);
  return Child(webFolder, path);
}

const char kManifestPath[] = "manifest.txt";

Status WriteWhole(const std::u16string& path, const std::string& bytes) {
  return platform::WriteFileAtomically(path, {platform::ByteSpan{bytes.data(), bytes.size()}});
}

// The size of an existing full copy; false when there is none to be read.
bool ExistingSize(const std::u16string& path, uint64_t* size) {
  return platform::FileSizeOf(path, size).ok();
}

// Makes the full copy of one archive, unless an older one has it already.
Status PublishArchive(const std::u16string& datFolder, uint32_t version, const std::u16string& webFolder,
                      uint32_t newVersion, ManifestEntry* entry) {
  std::string database;
  RANVIK_RETURN_IF_ERROR(DescribeArchive(datFolder, version, entry, &database));
  const std::u16string fullCopyPath = FullCopyFile(webFolder, version);
  if (version != newVersion && ExistingSize(fullCopyPath, &entry->fullSize)) return Status::OK();
  std::string fullCopy;
  RANVIK_RETURN_IF_ERROR(
      EncodeFullCopy(database, &fullCopy).Within(platform::Utf8FromUtf16(Child(datFolder, ArchiveName(version)))));
  entry->fullSize = fullCopy.size();
  return WriteWhole(fullCopyPath, fullCopy);
}

}  // namespace

Status ListArchives(const std::u16string& datFolder, std::vector<uint32_t>* versions) {
  std::vector<std::u16string> names;
  RANVIK_RETURN_IF_ERROR(platform::ListFolderNames(datFolder, &names));
  versions->clear();
  for (const std::u16string& name : names) {
    uint32_t version = 0;
    if (VersionOfArchiveName(name, &version)) versions->push_back(version);
  }
  std::sort(versions->begin(), versions->end());
  return Status::OK();
}

Status DescribeArchive(const std::u16string& datFolder, uint32_t version, ManifestEntry* entry,
                       std::string* database) {
  const std::u16string path = Child(datFolder, ArchiveName(version));
  const std::string what = platform::Utf8FromUtf16(path);
  std::unique_ptr<RanvikReader> reader;
  RANVIK_RETURN_IF_ERROR(RanvikReader::Open(path, FileAccess::kRead, &reader));
  const DatabaseInfo info = reader->GetInfo();
  if (info.version != version) return Status::Corruption(what, "holds version " + std::to_string(info.version));
  // The reader holds the very bytes that it checked.
  const platform::ByteSpan bytes = reader->FileBytes();
  database->assign(static_cast<const char*>(bytes.data), bytes.size);
  entry->version = version;
  entry->records = info.recordCount;
  entry->size = static_cast<uint32_t>(database->size());
  entry->fullPath = FullCopyPath(version);
  entry->fullSize = 0;
  return platform::Sha256OfBytes(*database, &entry->sha256).Within(what);
}

std::u16string FullCopyFile(const std::u16string& webFolder, uint32_t version) {
  return BelowWeb(webFolder, FullCopyPath(version));
}

std::u16string ManifestFile(const std::u16string& webFolder) { return BelowWeb(webFolder, kManifestPath); }

Status PublishReleaseFiles(const std::u16string& datFolder, const std::u16string& webFolder, uint32_t newVersion) {
  std::vector<uint32_t> versions;
  RANVIK_RETURN_IF_ERROR(ListArchives(datFolder, &versions));
  RANVIK_RETURN_IF_ERROR(platform::CreateFolder(BelowWeb(webFolder, "full")));
  std::vector<ManifestEntry> entries;
  for (const uint32_t version : versions) {
    ManifestEntry entry;
    RANVIK_RETURN_IF_ERROR(PublishArchive(datFolder, version, webFolder, newVersion, &entry));
    entries.push_back(entry);
  }
  return WriteWhole(ManifestFile(webFolder), EncodeManifest(entries));
}

}  // namespace ranvik
