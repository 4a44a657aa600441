// Whole-file reads, and the writes and copies that appear whole or not at all,
// the same on every platform: the bytes go into a new temporary file beside
// the target, which is flushed and then moved into place, and which removes
// itself on every way out before that. It stays open, and so locked as its
// writer's, until it has its new name. A device takes the bytes directly.
#include <cassert>
#include <memory>
#include <string>
#include <vector>

#include "platform/native_file.h"
#include "platform/platform.h"
#include "platform/utf.h"

namespace platform {
namespace {

using ranvik::Status;

// A new file beside the name `target` of `folder` that takes the target's
// name only when it is committed; until then it removes itself when destroyed.
class TemporaryFile {
 public:
  TemporaryFile(const NativeFolder& folder, const std::u16string& target) : folder_(folder), target_(target) {}
  ~TemporaryFile() {
    // Removed while still held, so that no sweep of abandoned files can take
    // the name in between; the system lets go of an open file once it is closed.
    if (created_ && !committed_) folder_.Remove(name_);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  Status Create() {
    const Status created = NativeFile::CreateBeside(folder_, target_, &file_, &name_);
    created_ = created.ok();
    return created;
  }

  Status RestrictToOwner() { return file_.RestrictToOwner(); }

  Status Write(const void* data, size_t size) {
    assert(created_ && "only a file that Create made can be written");
    return file_.Write(data, size);
  }

  // Gives the file the access of the file it replaces (NativeFile::TakeAccessOf).
  Status TakeAccessOfTarget() { return file_.TakeAccessOf(folder_.PathOf(target_)); }

  // Flushes the file, moves it to the target's name, over an existing file
  // there only with `replace`, and closes it.
  Status Commit(bool replace) {
    assert(created_ && !committed_ && "a file is committed once, after Create made it");
    RANVIK_RETURN_IF_ERROR(file_.Flush());
    RANVIK_RETURN_IF_ERROR(folder_.Move(name_, target_, replace));
    committed_ = true;
    // The bytes are on the disk already, so closing can lose nothing.
    file_ = NativeFile();
    return Status::OK();
  }

 private:
  const NativeFolder& folder_;
  const std::u16string target_;
  std::u16string name_;  // its own name while it is temporary
  NativeFile file_;
  bool created_ = false;
  bool committed_ = false;
};

// Hands the rest of `file` to `consume`, one chunk at a time, until its end
// or the first failure of either.
template <typename Consume>
Status ReadChunks(NativeFile* file, Consume consume) {
  char buffer[1 << 16];
  for (;;) {
    size_t got = 0;
    RANVIK_RETURN_IF_ERROR(file->Read(buffer, sizeof buffer, &got));
    if (got == 0) return Status::OK();
    RANVIK_RETURN_IF_ERROR(consume(buffer, got));
  }
}

// Writes every part in turn through `write`.
template <typename Write>
Status WriteParts(const std::vector<ByteSpan>& parts, Write write) {
  for (const ByteSpan& part : parts) RANVIK_RETURN_IF_ERROR(write(part.data, part.size));
  return Status::OK();
}

// Writes what `produce` hands to the writer it is given (a callable of data
// and size) into a temporary file beside the name `target` of `folder`,
// which then takes that name (replacing a file there only with `replace`,
// and with that file's access when `keepAccess`).
template <typename Produce>
Status WriteInFolder(const NativeFolder& folder, const std::u16string& target, bool replace, Produce produce,
                     bool keepAccess = false) {
  TemporaryFile file(folder, target);
  RANVIK_RETURN_IF_ERROR(file.Create());
  RANVIK_RETURN_IF_ERROR(produce([&](const void* data, size_t size) { return file.Write(data, size); }));
  if (keepAccess) RANVIK_RETURN_IF_ERROR(file.TakeAccessOfTarget());
  return file.Commit(replace);
}

// As above into `path`: straight into a device, otherwise beside the file
// that `path` leads to, which is then replaced.
template <typename Produce>
Status WriteReplacing(const std::u16string& path, Produce produce, bool keepAccess = false) {
  WritePlace place;
  RANVIK_RETURN_IF_ERROR(FindWritePlace(path, &place));
  if (place.inPlace) {
    NativeFile device;
    RANVIK_RETURN_IF_ERROR(NativeFile::OpenDeviceToWrite(path, &device));
    RANVIK_RETURN_IF_ERROR(produce([&](const void* data, size_t size) { return device.Write(data, size); }));
    return device.Flush();
  }
  NativeFolder folder;
  std::u16string name;
  RANVIK_RETURN_IF_ERROR(OpenFolderOf(place.path, &folder, &name));
  return WriteInFolder(folder, name, true, produce, keepAccess);
}

// As above into `path` below `root`, no link below `root` followed: a link,
// a device, a pipe or a folder at `path` is refused, and so is a link at any
// level between.
template <typename Produce>
Status WriteReplacingInside(const std::u16string& root, const std::u16string& path, Produce produce) {
  NativeFolder folder;
  std::u16string name;
  RANVIK_RETURN_IF_ERROR(OpenInside(root, path, &folder, &name));
  EntryKind kind = EntryKind::kNone;
  RANVIK_RETURN_IF_ERROR(folder.KindOf(name, &kind));
  // A link put there after this look is replaced as itself by the move, never followed.
  if (kind == EntryKind::kLink) return LinkNotFollowed(path);
  if (kind != EntryKind::kNone && kind != EntryKind::kPlainFile) return NotPlainFile(path);
  return WriteInFolder(folder, name, true, produce);
}

std::u16string Separators() { return std::u16string{u'/', kPathSeparator}; }

// Reads the open `file` (named `path`) from where it stands to its end.
Status ReadRest(NativeFile* file, const std::u16string& path, uint64_t sizeLimit, std::string* bytes) {
  bytes->clear();
  uint64_t size = 0;
  RANVIK_RETURN_IF_ERROR(file->Size(&size));
  if (size > sizeLimit) return FileTooLarge(path, sizeLimit);
  bytes->reserve(static_cast<size_t>(size));
  // The file may grow while it is read.
  return ReadChunks(file, [&](const char* chunk, size_t got) {
    if (got > sizeLimit - bytes->size()) return FileTooLarge(path, sizeLimit);
    bytes->append(chunk, got);
    return Status::OK();
  });
}

}  // namespace

Status OpenFolderOf(const std::u16string& path, NativeFolder* folder, std::u16string* name) {
  const size_t cut = path.find_last_of(Separators());
  *name = cut == std::u16string::npos ? path : path.substr(cut + 1);
  return NativeFolder::Open(cut == std::u16string::npos ? u"" : path.substr(0, cut == 0 ? 1 : cut), folder, path);
}

Status OpenInside(const std::u16string& root, const std::u16string& path, NativeFolder* folder,
                  std::u16string* name) {
  assert((root.empty() || (path.size() > root.size() + 1 && path.compare(0, root.size(), root) == 0 &&
                           Separators().find(path[root.size()]) != std::u16string::npos)) &&
         "the path lies below the root");
  const std::u16string below = root.empty() ? path : path.substr(root.size() + 1);
  RANVIK_RETURN_IF_ERROR(NativeFolder::Open(root, folder, path));
  size_t begin = 0;
  for (size_t end; (end = below.find_first_of(Separators(), begin)) != std::u16string::npos; begin = end + 1) {
    NativeFolder level;
    RANVIK_RETURN_IF_ERROR(folder->OpenChild(below.substr(begin, end - begin), false, &level));
    *folder = std::move(level);
  }
  *name = below.substr(begin);
  return Status::OK();
}

Status OpenFolderInside(const std::u16string& root, const std::u16string& path, NativeFolder* folder) {
  if (path == root) return NativeFolder::Open(root, folder);
  NativeFolder parent;
  std::u16string name;
  RANVIK_RETURN_IF_ERROR(OpenInside(root, path, &parent, &name));
  return parent.OpenChild(name, false, folder);
}

Status ReadWholeFile(const std::u16string& path, uint64_t sizeLimit, std::string* bytes) {
  bytes->clear();
  NativeFile file;
  RANVIK_RETURN_IF_ERROR(NativeFile::OpenToRead(path, &file));
  return ReadRest(&file, path, sizeLimit, bytes);
}

Status ReadFileStart(const std::u16string& path, size_t count, std::string* start, uint64_t* size) {
  start->assign(count, '\0');
  NativeFile file;
  RANVIK_RETURN_IF_ERROR(NativeFile::OpenToRead(path, &file));
  RANVIK_RETURN_IF_ERROR(file.Size(size));
  size_t filled = 0;
  size_t got = 0;
  do {
    RANVIK_RETURN_IF_ERROR(file.Read(&(*start)[filled], count - filled, &got));
    filled += got;
  } while (got > 0 && filled < count);
  start->resize(filled);
  return Status::OK();
}

Status WriteFileAtomically(const std::u16string& path, const std::vector<ByteSpan>& parts) {
  return WriteReplacing(path, [&](auto write) { return WriteParts(parts, write); });
}

Status WriteFileKeepingAccess(const std::u16string& path, const std::vector<ByteSpan>& parts) {
  return WriteReplacing(path, [&](auto write) { return WriteParts(parts, write); }, true);
}

// Without replacing, the move fails when anything of that name exists (a
// device and a link too), so the name only ever holds a complete file.
Status WriteFileNoReplace(const std::u16string& path, const std::vector<ByteSpan>& parts) {
  NativeFolder folder;
  std::u16string name;
  RANVIK_RETURN_IF_ERROR(OpenFolderOf(path, &folder, &name));
  return WriteInFolder(folder, name, false, [&](auto write) { return WriteParts(parts, write); });
}

Status WriteFileInside(const std::u16string& root, const std::u16string& path, const std::vector<ByteSpan>& parts) {
  return WriteReplacingInside(root, path, [&](auto write) { return WriteParts(parts, write); });
}

Status CopyFileInside(const std::u16string& from, const std::u16string& root, const std::u16string& path) {
  NativeFile source;
  RANVIK_RETURN_IF_ERROR(NativeFile::OpenToRead(from, &source));
  return WriteReplacingInside(root, path, [&](auto write) { return ReadChunks(&source, write); });
}

Status RemoveFileInside(const std::u16string& root, const std::u16string& path) {
  NativeFolder folder;
  std::u16string name;
  const Status opened = OpenInside(root, path, &folder, &name);
  if (opened.IsNotFound()) return Status::OK();
  RANVIK_RETURN_IF_ERROR(opened);
  return folder.Remove(name);
}

Status FindPlainFileInside(const std::u16string& root, const std::u16string& path) {
  NativeFolder folder;
  std::u16string name;
  RANVIK_RETURN_IF_ERROR(OpenInside(root, path, &folder, &name));
  EntryKind kind = EntryKind::kNone;
  RANVIK_RETURN_IF_ERROR(folder.KindOf(name, &kind));
  switch (kind) {
    case EntryKind::kPlainFile: return Status::OK();
    case EntryKind::kNone: return Status::NotFound(Utf8FromUtf16(path), "no such file");
    case EntryKind::kLink: return LinkNotFollowed(path);
    default: return Status::IOError(Utf8FromUtf16(path), "not a plain file");
  }
}

Status CreateFolderInside(const std::u16string& root, const std::u16string& path) {
  NativeFolder folder;
  std::u16string name;
  RANVIK_RETURN_IF_ERROR(OpenInside(root, path, &folder, &name));
  NativeFolder created;
  return folder.OpenChild(name, true, &created);
}

Status ListFolderInside(const std::u16string& root, const std::u16string& folder,
                        std::vector<FolderEntry>* entries) {
  entries->clear();
  NativeFolder opened;
  RANVIK_RETURN_IF_ERROR(OpenFolderInside(root, folder, &opened));
  return opened.List(entries);
}

Status WriteOwnerOnlyFile(const std::u16string& path, const std::string& bytes, bool replace) {
  NativeFolder folder;
  std::u16string name;
  RANVIK_RETURN_IF_ERROR(OpenFolderOf(path, &folder, &name));
  TemporaryFile file(folder, name);
  RANVIK_RETURN_IF_ERROR(file.Create());
  // Restricted before the first byte, so that no one else ever reads one.
  RANVIK_RETURN_IF_ERROR(file.RestrictToOwner());
  RANVIK_RETURN_IF_ERROR(file.Write(bytes.data(), bytes.size()));
  return file.Commit(replace);
}

ScratchFile::ScratchFile(const std::u16string& target) : target_(target), file_(std::make_unique<NativeFile>()) {}

ScratchFile::~ScratchFile() {
  // Removed while still held, as a temporary file is; the lock goes with file_.
  if (!path_.empty()) RemoveFile(path_);
}

Status ScratchFile::Create() {
  assert(path_.empty() && "a scratch file is created once");
  NativeFolder folder;
  std::u16string name;
  RANVIK_RETURN_IF_ERROR(OpenFolderOf(target_, &folder, &name));
  // Kept open for its lock, and to be read back: the writer opens it by name.
  std::u16string created;
  RANVIK_RETURN_IF_ERROR(NativeFile::CreateBeside(folder, name, file_.get(), &created));
  path_ = folder.PathOf(created);
  return Status::OK();
}

Status ScratchFile::ReadAll(uint64_t sizeLimit, std::string* bytes) {
  assert(!path_.empty() && "a scratch file is read once it was created");
  return ReadRest(file_.get(), path_, sizeLimit, bytes);
}

Status CopyFileReplacing(const std::u16string& from, const std::u16string& to) {
  NativeFile source;
  RANVIK_RETURN_IF_ERROR(NativeFile::OpenToRead(from, &source));
  return WriteReplacing(to, [&](auto write) { return ReadChunks(&source, write); });
}

}  // namespace platform
