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

// A new file beside `target` that takes the target's name only when it is
// committed; until then it removes itself when destroyed.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::u16string& target) : target_(target) {}
  ~TemporaryFile() {
    // Removed while still held, so that no sweep of abandoned files can take
    // the name in between; the system lets go of an open file once it is closed.
    if (created_ && !committed_) RemoveFile(path_);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  Status Create() {
    const Status created = NativeFile::CreateBeside(target_, &file_, &path_);
    created_ = created.ok();
    return created;
  }

  Status RestrictToOwner() { return file_.RestrictToOwner(); }

  Status Write(const void* data, size_t size) {
    assert(created_ && "only a file that Create made can be written");
    return file_.Write(data, size);
  }

  // Gives the file the access of the file it replaces (NativeFile::TakeAccessOf).
  Status TakeAccessOfTarget() { return file_.TakeAccessOf(target_); }

  // Flushes the file, moves it to the target's name, over an existing file
  // there only with `replace`, and closes it.
  Status Commit(bool replace) {
    assert(created_ && !committed_ && "a file is committed once, after Create made it");
    RANVIK_RETURN_IF_ERROR(file_.Flush());
    RANVIK_RETURN_IF_ERROR(MoveIntoPlace(path_, target_, replace));
    committed_ = true;
    // The bytes are on the disk already, so closing can lose nothing.
    file_ = NativeFile();
    return Status::OK();
  }

 private:
  const std::u16string target_;
  std::u16string path_;  // its own name while it is temporary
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

// Writes what `produce` hands to the writer it is given (a callable of data
// and size) into `path`: straight into a device, otherwise into a temporary
// file beside the file that `path` leads to, which then replaces that file,
// with that file's access when `keepAccess`.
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
  TemporaryFile file(place.path);
  RANVIK_RETURN_IF_ERROR(file.Create());
  RANVIK_RETURN_IF_ERROR(produce([&](const void* data, size_t size) { return file.Write(data, size); }));
  if (keepAccess) RANVIK_RETURN_IF_ERROR(file.TakeAccessOfTarget());
  return file.Commit(true);
}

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

// What WriteReplacing takes to write `parts` in order.
auto PartsInOrder(const std::vector<ByteSpan>& parts) {
  return [&parts](auto write) {
    for (const ByteSpan& part : parts) RANVIK_RETURN_IF_ERROR(write(part.data, part.size));
    return Status::OK();
  };
}

}  // namespace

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
  return WriteReplacing(path, PartsInOrder(parts));
}

Status WriteFileKeepingAccess(const std::u16string& path, const std::vector<ByteSpan>& parts) {
  return WriteReplacing(path, PartsInOrder(parts), true);
}

// Without replacing, the move fails when anything of that name exists (a
// device and a link too), so the name only ever holds a complete file.
Status WriteFileNoReplace(const std::u16string& path, const std::vector<ByteSpan>& parts) {
  TemporaryFile file(path);
  RANVIK_RETURN_IF_ERROR(file.Create());
  for (const ByteSpan& part : parts) RANVIK_RETURN_IF_ERROR(file.Write(part.data, part.size));
  return file.Commit(false);
}

Status WriteOwnerOnlyFile(const std::u16string& path, const std::string& bytes, bool replace) {
  TemporaryFile file(path);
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
  // Kept open for its lock, and to be read back: the writer opens it by name.
  return NativeFile::CreateBeside(target_, file_.get(), &path_);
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
