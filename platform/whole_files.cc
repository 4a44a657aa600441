// Whole-file reads, and the writes and copies that appear whole or not at all,
// the same on every platform: the bytes go into a new temporary file beside
// the target, which is flushed, closed and then moved into place, and which
// removes itself on every way out before that. A device takes them directly.
#include <cassert>
#include <string>
#include <vector>

#include "platform/native_file.h"
#include "platform/platform.h"

namespace platform {
namespace {

using ranvik::Status;

// A new file beside `target` that takes the target's name only when it is
// committed; until then it removes itself when destroyed.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::u16string& target) : target_(target) {}
  ~TemporaryFile() {
    if (created_ && !committed_) {
      file_ = NativeFile();  // a file still open cannot be removed everywhere
      RemoveFile(path_);
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  Status Create() {
    const Status created = NativeFile::CreateBeside(target_, &file_, &path_);
    created_ = created.ok();
    return created;
  }

  Status Write(const void* data, size_t size) {
    assert(created_ && "only a file that Create made can be written");
    return file_.Write(data, size);
  }

  // Flushes and closes the file and moves it to the target's name, over an
  // existing file there only with `replace`.
  Status Commit(bool replace) {
    assert(created_ && !committed_ && "a file is committed once, after Create made it");
    RANVIK_RETURN_IF_ERROR(file_.FlushAndClose());
    RANVIK_RETURN_IF_ERROR(MoveIntoPlace(path_, target_, replace));
    committed_ = true;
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
// file beside the file that `path` leads to, which then replaces that file.
template <typename Produce>
Status WriteReplacing(const std::u16string& path, Produce produce) {
  WritePlace place;
  RANVIK_RETURN_IF_ERROR(FindWritePlace(path, &place));
  if (place.inPlace) {
    NativeFile device;
    RANVIK_RETURN_IF_ERROR(NativeFile::OpenDeviceToWrite(path, &device));
    RANVIK_RETURN_IF_ERROR(produce([&](const void* data, size_t size) { return device.Write(data, size); }));
    return device.FlushAndClose();
  }
  TemporaryFile file(place.path);
  RANVIK_RETURN_IF_ERROR(file.Create());
  RANVIK_RETURN_IF_ERROR(produce([&](const void* data, size_t size) { return file.Write(data, size); }));
  return file.Commit(true);
}

}  // namespace

Status ReadWholeFile(const std::u16string& path, uint64_t sizeLimit, std::string* bytes) {
  bytes->clear();
  NativeFile file;
  RANVIK_RETURN_IF_ERROR(NativeFile::OpenToRead(path, &file));
  uint64_t size = 0;
  RANVIK_RETURN_IF_ERROR(file.Size(&size));
  if (size > sizeLimit) return FileTooLarge(path, sizeLimit);
  bytes->reserve(static_cast<size_t>(size));
  // The file may grow while it is read.
  return ReadChunks(&file, [&](const char* chunk, size_t got) {
    if (got > sizeLimit - bytes->size()) return FileTooLarge(path, sizeLimit);
    bytes->append(chunk, got);
    return Status::OK();
  });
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
  return WriteReplacing(path, [&](auto write) {
    for (const ByteSpan& part : parts) RANVIK_RETURN_IF_ERROR(write(part.data, part.size));
    return Status::OK();
  });
}

Status CopyFileReplacing(const std::u16string& from, const std::u16string& to) {
  NativeFile source;
  RANVIK_RETURN_IF_ERROR(NativeFile::OpenToRead(from, &source));
  return WriteReplacing(to, [&](auto write) { return ReadChunks(&source, write); });
}

// Without replacing, the move fails when `to` exists, so the name only ever
// holds a complete copy.
Status CopyFileNoReplace(const std::u16string& from, const std::u16string& to) {
  NativeFile source;
  RANVIK_RETURN_IF_ERROR(NativeFile::OpenToRead(from, &source));
  TemporaryFile copy(to);
  RANVIK_RETURN_IF_ERROR(copy.Create());
  RANVIK_RETURN_IF_ERROR(ReadChunks(&source, [&](const char* chunk, size_t size) { return copy.Write(chunk, size); }));
  return copy.Commit(false);
}

}  // namespace platform
