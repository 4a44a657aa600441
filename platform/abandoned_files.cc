// The sweeps of the temporary files that interrupted writes left behind, the
// same on every platform over the native calls that recognise a temporary
// file's name and remove one that no writer holds.
#include "platform/native_file.h"
#include "platform/platform.h"

namespace platform {
namespace {

using ranvik::Status;

// The length of the target's name in the temporary name `name`, or npos when
// `name` is none.
size_t TargetNameLength(const std::u16string& name) {
  const size_t tail = TemporaryTailLength(name);
  return tail == 0 ? std::u16string::npos : name.size() - tail;
}

// Removes the files of the folder that `open` opens whose names `isSwept`
// takes, unless a writer holds them. A missing folder has none.
template <typename Open, typename IsSwept>
Status RemoveAbandonedIn(Open open, IsSwept isSwept) {
  NativeFolder folder;
  const Status opened = open(&folder);
  if (opened.IsNotFound()) return Status::OK();
  RANVIK_RETURN_IF_ERROR(opened);
  std::vector<FolderEntry> entries;
  RANVIK_RETURN_IF_ERROR(folder.List(&entries));
  for (const FolderEntry& entry : entries) {
    if (entry.isFolder || !isSwept(entry.name)) continue;
    RANVIK_RETURN_IF_ERROR(NativeFile::RemoveIfAbandoned(folder, entry.name));
  }
  return Status::OK();
}

// Takes the temporary files of targets whose names end with `targetEnding`.
auto TemporaryOfEnding(const std::u16string& targetEnding) {
  return [&targetEnding](const std::u16string& entry) {
    const size_t length = TargetNameLength(entry);
    return length != std::u16string::npos && length >= targetEnding.size() &&
           entry.compare(length - targetEnding.size(), targetEnding.size(), targetEnding) == 0;
  };
}

// Sweeps the folder of `target` for the temporary files of its file name.
Status RemoveAbandonedBeside(const std::u16string& target) {
  // Windows takes '/' as a separator too.
  const size_t cut = target.find_last_of(std::u16string{u'/', kPathSeparator});
  const std::u16string folder = cut == std::u16string::npos ? u"." : target.substr(0, cut == 0 ? 1 : cut);
  const std::u16string name = cut == std::u16string::npos ? target : target.substr(cut + 1);
  return RemoveAbandonedIn([&](NativeFolder* opened) { return NativeFolder::Open(folder, opened); },
                           [&](const std::u16string& entry) {
                             return TargetNameLength(entry) == name.size() && entry.compare(0, name.size(), name) == 0;
                           });
}

}  // namespace

Status RemoveAbandonedTemporaryFiles(const std::u16string& root, const std::u16string& folder,
                                     const std::u16string& targetEnding) {
  return RemoveAbandonedIn([&](NativeFolder* opened) { return OpenFolderInside(root, folder, opened); },
                           TemporaryOfEnding(targetEnding));
}

Status RemoveAbandonedTemporaryFilesOf(const std::u16string& target) {
  WritePlace place;
  RANVIK_RETURN_IF_ERROR(FindWritePlace(target, &place));
  if (place.inPlace) return Status::OK();
  RANVIK_RETURN_IF_ERROR(RemoveAbandonedBeside(target));
  return place.path == target ? Status::OK() : RemoveAbandonedBeside(place.path);
}

Status RemoveIfAbandoned(const std::u16string& root, const std::u16string& path) {
  NativeFolder folder;
  std::u16string name;
  RANVIK_RETURN_IF_ERROR(OpenInside(root, path, &folder, &name));
  return NativeFile::RemoveIfAbandoned(folder, name);
}

}  // namespace platform
