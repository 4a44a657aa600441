#include "publisher/publish_release_files.h"

#include <algorithm>
#include <vector>

#include "database/ranvik_reader.h"
#include "database/release_names.h"
#include "generator/full_copy.h"
#include "platform/digest.h"
#include "platform/folder_listing.h"
#include "platform/platform.h"
#include "platform/utf.h"
#include "publisher/release_manifest.h"
#include "publisher/version_list.h"

namespace ranvik {
namespace {

const char16_t kArchiveExtension[] = u".dat";

std::u16string Child(const std::u16string& folder, const std::u16string& name) {
  return folder + platform::kPathSeparator + name;
}

// An archive is named by its version as "%d" prints it, then ".dat".
bool IsArchiveName(const std::u16string& name) {
  const size_t extension = std::char_traits<char16_t>::length(kArchiveExtension);
  if (name.size() <= extension || name.compare(name.size() - extension, extension, kArchiveExtension) != 0) {
    return false;
  }
  const std::u16string stem = name.substr(0, name.size() - extension);
  return VersionName(static_cast<uint32_t>(LineValue(stem.c_str()))) == stem;
}

// Where a path below web/ ('/' between levels) lies on this platform.
std::u16string BelowWeb(const std::u16string& webFolder, const std::string& relativePath) {
  std::u16string path = platform::Utf16FromUtf8(relativePath);
  std::replace(path.begin(), path.end(), u'/', platform::kPathSeparator);
  return Child(webFolder, path);
}

Status WriteWhole(const std::u16string& path, const std::string& bytes) {
  return platform::WriteFileAtomically(path, {platform::ByteSpan{bytes.data(), bytes.size()}});
}

Status DigestOf(const std::string& bytes, std::string* hexDigest) {
  platform::Sha256 digest;
  RANVIK_RETURN_IF_ERROR(digest.Init());
  RANVIK_RETURN_IF_ERROR(digest.Update(bytes.data(), bytes.size()));
  return digest.Final(hexDigest);
}

// The size of an existing full copy; false when there is none to be read.
bool ExistingSize(const std::u16string& path, uint64_t* size) {
  platform::MappedFile file;
  if (!platform::MappedFile::Open(path, &file).ok()) return false;
  *size = file.size();
  return true;
}

// Reads the archive `name` in dat/ and describes it for the manifest.
Status ReadArchive(const std::u16string& datFolder, const std::u16string& name, ManifestEntry* entry,
                   std::string* database) {
  const std::u16string path = Child(datFolder, name);
  const std::string what = platform::Utf8FromUtf16(path);
  RanvikReader reader(path.c_str());
  if (!reader.IsValid()) return Status::Corruption(what, "no valid database");
  const DatabaseInfo info = reader.GetInfo();
  if (name != ArchiveName(info.version)) {
    return Status::Corruption(what, "holds version " + std::to_string(info.version));
  }
  RANVIK_RETURN_IF_ERROR(platform::ReadWholeFile(path, database));
  entry->version = info.version;
  entry->records = info.recordCount;
  entry->size = static_cast<uint32_t>(database->size());
  entry->fullPath = FullCopyPath(info.version);
  return DigestOf(*database, &entry->sha256).Within(what);
}

// Makes the full copy of one archive, unless an older one has it already.
Status PublishArchive(const std::u16string& datFolder, const std::u16string& name, const std::u16string& webFolder,
                      uint32_t newVersion, ManifestEntry* entry) {
  std::string database;
  RANVIK_RETURN_IF_ERROR(ReadArchive(datFolder, name, entry, &database));
  const std::u16string fullCopyPath = BelowWeb(webFolder, entry->fullPath);
  if (entry->version != newVersion && ExistingSize(fullCopyPath, &entry->fullSize)) return Status::OK();
  std::string fullCopy;
  RANVIK_RETURN_IF_ERROR(EncodeFullCopy(database, &fullCopy).Within(platform::Utf8FromUtf16(Child(datFolder, name))));
  entry->fullSize = fullCopy.size();
  return WriteWhole(fullCopyPath, fullCopy);
}

}  // namespace

Status PublishReleaseFiles(const std::u16string& datFolder, const std::u16string& webFolder, uint32_t newVersion) {
  std::vector<std::u16string> names;
  RANVIK_RETURN_IF_ERROR(platform::ListFolderNames(datFolder, &names));
  const std::u16string fullFolder = BelowWeb(webFolder, "full");
  RANVIK_RETURN_IF_ERROR(platform::CreateFolder(fullFolder));
  std::vector<ManifestEntry> entries;
  for (const std::u16string& name : names) {
    if (!IsArchiveName(name)) continue;
    ManifestEntry entry;
    RANVIK_RETURN_IF_ERROR(PublishArchive(datFolder, name, webFolder, newVersion, &entry));
    entries.push_back(entry);
  }
  std::sort(entries.begin(), entries.end(),
            [](const ManifestEntry& a, const ManifestEntry& b) { return a.version < b.version; });
  return WriteWhole(BelowWeb(webFolder, "manifest.txt"), EncodeManifest(entries));
}

}  // namespace ranvik
