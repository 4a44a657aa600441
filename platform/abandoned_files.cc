// The sweeps of the temporary files that interrupted writes left behind, the
// same on every platform over the native calls that recognise a temporary
// file's name and remove one that no writer holds.
#include "platform/native_file.h"
#include "platform/platform.h"

namespace platform {
namespace {

using ranvik::Status;

// Removes the files of `folder` whose names `isSwept` takes, unless a writer
// holds them. A missing folder has none.
template <typename IsSwept>
Status RemoveAbandonedIn(const std::u16string& folder, IsSwept isSwept) {
  std::vector<FolderEntry> entries;
  const Status listed = ListFolder(folder, &entries);
  if (listed.IsNotFound()) return Status::OK();
  RANVIK_RETURN_IF_ERROR(listed);
  for (const FolderEntry& entry : entries) {
    if (entry.isFolder || !isSwept(entry.name)) continue;
    RANVIK_RETURN_IF_ERROR(NativeFile::RemoveIfAbandoned(folder + kPathSeparator + entry.name));
  }
  return Status::OK();
}

// The length of the target's name in the temporary name `name`, or npos when
// `name` is none.
size_t TargetNameLength(const std::u16string& name) {
  const size_t tail = TemporaryTailLength(name);
  return tail == 0 ? std::u16string::npos : name.size() - tail;
}

// Sweeps the folder of `target` for the temporary files of its file name.
Status RemoveAbandonedBeside(const std::u16string& target) {
  // Windows takes '/' as a separator too.
  const size_t cut = target.find_last_of(std::u16string{u'/', kPathSeparator});
  const std::u16string folder = cut == std::u16string::npos ? u"." : target.substr(0, cut == 0 ? 1 : cut);
  const std::u16string name = cut == std::u16string::npos ? target : target.substr(cut + 1);
  return RemoveAbandonedIn(folder, [&](const std::u16string& entry) {
    return TargetNameLength(entry) == name.size() && entry.compare(0, name.size(), name) == 0;
  });
}

}  // namespace

Status RemoveAbandonedTemporaryFiles(const std::u16string& folder, const std::u16string& targetEnding) {
  return RemoveAbandonedIn(folder, [&](const std::u16string& entry) {
    const size_t length = TargetNameLength(entry);
    return length != std::u16string::npos && length >= targetEnding.size() &&
           entry.compare(length - targetEnding.size(), targetEnding.size(), targetEnding) == 0;
  });
}

Status RemoveAbandonedTemporaryFilesOf(const std::u16string& target) {
  WritePlace place;
  RANVIK_RETURN_IF_ERROR(FindWritePlace(target, &place));
  if (place.inPlace) return Status::OK();
  RANVIK_RETURN_IF_ERROR(RemoveAbandonedBeside(target));
  return place.path == target ? Status::OK() : RemoveAbandonedBeside(place.path);
}

Status RemoveIfAbandoned(const std::u16string& path) { return NativeFile::RemoveIfAbandoned(path); }

}  // namespace platform
