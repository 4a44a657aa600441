// Files on POSIX systems: mapped reading, whole-file reads and the writes that
// appear whole or not at all (temporary file in the same folder, then rename).
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/platform.h"
#include "platform/posix/last_error.h"
#include "platform/utf.h"

namespace platform {
namespace {

std::string Native(const std::u16string& path) { return Utf8FromUtf16(path); }

bool WriteAll(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return Fail();
    }
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// Creates an empty temporary file beside `path`, readable as a plain new file.
int CreateTemporaryBeside(const std::string& path, std::string* temporaryPath) {
  *temporaryPath = path + ".tmpXXXXXX";
  const int fd = mkstemp(&(*temporaryPath)[0]);
  if (fd < 0) {
    Fail();
    return -1;
  }
  // mkstemp makes the file private; give it the mode that a plain creation would.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  return fd;
}

// Flushes and closes a finished temporary file; removes it when that fails.
bool FinishTemporary(int fd, const std::string& temporaryPath) {
  bool ok = fsync(fd) == 0 || Fail();
  ok = (close(fd) == 0 || Fail()) && ok;
  if (!ok) unlink(temporaryPath.c_str());
  return ok;
}

bool Discard(int fd, const std::string& temporaryPath) {
  close(fd);
  unlink(temporaryPath.c_str());
  return false;
}

// Reads `fd` to its end, handing each chunk to `consume`; false when a read
// or `consume` fails.
template <typename Consume>
bool ReadToEnd(int fd, Consume consume) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got == 0) return true;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Fail();
    if (!consume(buffer, static_cast<size_t>(got))) return false;
  }
}

// Copies the whole of `from` into a new temporary file beside `to`.
bool CopyToTemporary(const std::u16string& from, const std::u16string& to, std::string* temporaryPath) {
  const int source = open(Native(from).c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) return Fail();
  const int target = CreateTemporaryBeside(Native(to), temporaryPath);
  if (target < 0) {
    close(source);
    return false;
  }
  const bool copied = ReadToEnd(source, [&](const char* chunk, size_t size) { return WriteAll(target, chunk, size); });
  close(source);
  return copied ? FinishTemporary(target, *temporaryPath) : Discard(target, *temporaryPath);
}

bool RenameInto(const std::string& temporaryPath, const std::u16string& path) {
  if (rename(temporaryPath.c_str(), Native(path).c_str()) == 0) return true;
  Fail();
  unlink(temporaryPath.c_str());
  return false;
}

}  // namespace

bool OpenForSharedRead(const char16_t* path, FileHandle* file) {
  const int fd = open(Native(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail();
  struct stat status;
  // Only a plain file can be mapped; a folder or a device is no database.
  const bool plainFile = fstat(fd, &status) == 0 ? (S_ISREG(status.st_mode) || FailWith(EINVAL)) : Fail();
  if (!plainFile) {
    close(fd);
    return false;
  }
  file->value = fd;
  return true;
}

uint32_t FileSize32(FileHandle file) {
  struct stat status;
  if (fstat(static_cast<int>(file.value), &status) != 0) return 0;
  return static_cast<uint32_t>(static_cast<uint64_t>(status.st_size));
}

bool MapWholeFile(FileHandle file, FileView* view) {
  const int fd = static_cast<int>(file.value);
  struct stat status;
  if (fstat(fd, &status) != 0) return Fail();
  if (status.st_size <= 0) return FailWith(EINVAL);
  const size_t size = static_cast<size_t>(status.st_size);
  void* data = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) return Fail();
  view->data = static_cast<const uint8_t*>(data);
  view->size = size;
  return true;
}

void CloseFile(FileHandle file) { close(static_cast<int>(file.value)); }

void UnmapView(const FileView& view) {
  munmap(const_cast<uint8_t*>(view.data), static_cast<size_t>(view.size));
}

bool ReadWholeFile(const std::u16string& path, bool* exists, std::string* bytes) {
  bytes->clear();
  *exists = false;
  const int fd = open(Native(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || Fail();
  *exists = true;
  const bool read = ReadToEnd(fd, [&](const char* chunk, size_t size) {
    bytes->append(chunk, size);
    return true;
  });
  close(fd);
  return read;
}

bool WriteFileAtomically(const std::u16string& path, const std::vector<ByteSpan>& parts) {
  std::string temporaryPath;
  const int fd = CreateTemporaryBeside(Native(path), &temporaryPath);
  if (fd < 0) return false;
  for (const ByteSpan& part : parts) {
    if (!WriteAll(fd, part.data, part.size)) return Discard(fd, temporaryPath);
  }
  return FinishTemporary(fd, temporaryPath) && RenameInto(temporaryPath, path);
}

bool CopyFileReplacing(const std::u16string& from, const std::u16string& to) {
  std::string temporaryPath;
  return CopyToTemporary(from, to, &temporaryPath) && RenameInto(temporaryPath, to);
}

bool CopyFileNoReplace(const std::u16string& from, const std::u16string& to) {
  std::string temporaryPath;
  if (!CopyToTemporary(from, to, &temporaryPath)) return false;
  // link() puts the complete copy in place only if the name is still free.
  const bool linked = link(temporaryPath.c_str(), Native(to).c_str()) == 0 || Fail();
  unlink(temporaryPath.c_str());
  return linked;
}

bool RemoveFile(const std::u16string& path) {
  return unlink(Native(path).c_str()) == 0 || errno == ENOENT || Fail();
}

bool CreateFolder(const std::u16string& path) {
  const std::string native = Native(path);
  if (mkdir(native.c_str(), 0777) == 0) return true;
  if (errno != EEXIST) return Fail();
  struct stat status;
  return (stat(native.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) || FailWith(EEXIST);
}

}  // namespace platform
