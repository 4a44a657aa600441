// Whole-file reads, and the writes and copies that appear whole or not at all,
// the same on every platform: the bytes go into a new temporary file beside
// the target, which is flushed and then moved into place, and which removes
// itself on every way out before that. It stays open, and so locked as its
// writer's, until it has its new name.
#include <cassert>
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

  Status Write(const void* data, size_t size) {
    assert(created_ && "only a file that Create made can be written");
    return file_.Write(data, size);
  }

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

Status WriteWhole(const std::u16string& path, const std::vector<ByteSpan>& parts, bool replace) {
  TemporaryFile file(path);
  RANVIK_RETURN_IF_ERROR(file.Create());
  for (const ByteSpan& part : parts) RANVIK_RETURN_IF_ERROR(file.Write(part.data, part.size));
  return file.Commit(replace);
}

}  // namespace

Status ReadWholeFile(const std::u16string& path, std::string* bytes) {
  return ReadWholeFileUpTo(path, bytes->max_size(), bytes);
}

Status ReadWholeFileUpTo(const std::u16string& path, size_t limit, std::string* bytes) {
  bytes->clear();
  NativeFile file;
  RANVIK_RETURN_IF_ERROR(NativeFile::OpenToRead(path, &file));
  return ReadChunks(&file, [&](const char* chunk, size_t size) {
    if (size > limit - bytes->size()) {
      return Status::TooLarge(Utf8FromUtf16(path), "holds more than " + std::to_string(limit) + " bytes");
    }
    bytes->append(chunk, size);
    return Status::OK();
  });
}

Status WriteFileAtomically(const std::u16string& path, const std::vector<ByteSpan>& parts) {
  return WriteWhole(path, parts, true);
}

// Without replacing, the move fails when `path` exists, so the name only ever
// holds a complete file.
Status WriteFileNoReplace(const std::u16string& path, const std::vector<ByteSpan>& parts) {
  return WriteWhole(path, parts, false);
}

ScratchFile::~ScratchFile() {
  if (!path_.empty()) RemoveFile(path_);
}

Status ScratchFile::Create() {
  assert(path_.empty() && "a scratch file is created once");
  NativeFile file;  // closed at once: the writer opens it by name
  return NativeFile::CreateBeside(target_, &file, &path_);
}

Status CopyFileReplacing(const std::u16string& from, const std::u16string& to) {
  NativeFile source;
  RANVIK_RETURN_IF_ERROR(NativeFile::OpenToRead(from, &source));
  TemporaryFile copy(to);
  RANVIK_RETURN_IF_ERROR(copy.Create());
  RANVIK_RETURN_IF_ERROR(ReadChunks(&source, [&](const char* chunk, size_t size) { return copy.Write(chunk, size); }));
  return copy.Commit(true);
}

}  // namespace platform
