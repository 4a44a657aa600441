// The sweep of the temporary files that interrupted writes left behind, the
// same on every platform over the native calls that recognise a temporary
// file's name and remove one that no writer holds.
#include "platform/native_file.h"
#include "platform/platform.h"

namespace platform {

ranvik::Status RemoveAbandonedTemporaryFiles(const std::u16string& folder, const std::u16string& targetEnding) {
  std::vector<FolderEntry> entries;
  const ranvik::Status listed = ListFolder(folder, &entries);
  if (listed.IsNotFound()) return ranvik::Status::OK();
  RANVIK_RETURN_IF_ERROR(listed);
  for (const FolderEntry& entry : entries) {
    if (entry.isFolder || !IsTemporaryNameOf(entry.name, targetEnding)) continue;
    RANVIK_RETURN_IF_ERROR(NativeFile::RemoveIfAbandoned(folder + kPathSeparator + entry.name));
  }
  return ranvik::Status::OK();
}

ranvik::Status RemoveIfAbandoned(const std::u16string& path) { return NativeFile::RemoveIfAbandoned(path); }

}  // namespace platform
