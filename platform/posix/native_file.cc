// The native file calls on POSIX systems. A new file is made by mkostemp,
// given the mode of a plain creation, and moved into place by rename (or by
// link, which never replaces); the folder is flushed after the move so that
// the new name is on the disk too. Files are opened with O_NONBLOCK, which a
// plain file ignores, so that opening a FIFO never waits for its other end.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/native_file.h"
#include "platform/platform.h"
#include "platform/system_error.h"
#include "platform/utf.h"

namespace platform {
namespace {

using ranvik::Status;

std::string Native(const std::u16string& path) { return Utf8FromUtf16(path); }

int Descriptor(intptr_t handle) { return static_cast<int>(handle); }

// The folder that holds `path`: "." for a bare name.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Puts the folder's entries on the disk, so that a file just moved into it
// keeps its name after a power cut.
Status FlushFolderOf(const std::u16string& path) {
  const int folder = open(FolderOf(Native(path)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return SystemError(path, errno);
  const Status flushed = fsync(folder) == 0 ? Status::OK() : SystemError(path, errno);
  close(folder);
  return flushed;
}

// The permissions of a plain new file: everything that the umask allows.
mode_t PlainFileMode() {
  const mode_t mask = umask(0);  // the umask can only be read by setting it
  umask(mask);
  return 0666 & ~mask;
}

// Opens `path` without waiting for the other end of a FIFO; the descriptor
// blocks as usual afterwards. -1 with errno set on failure.
int OpenWithoutWaiting(const std::string& path, int flags) {
  const int fd = open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  const int status = fcntl(fd, F_GETFL);
  if (status == -1 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// The symbolic links that the system chains at most (its ELOOP limit).
constexpr int kMostLinks = 40;

// The target of the symbolic link `link`, as a path from where the link lies.
bool FollowLink(const std::string& link, std::string* target) {
  char buffer[PATH_MAX];
  const ssize_t length = readlink(link.c_str(), buffer, sizeof buffer);
  if (length < 0) return false;
  if (static_cast<size_t>(length) == sizeof buffer) {
    errno = ENAMETOOLONG;
    return false;
  }
  const std::string text(buffer, static_cast<size_t>(length));
  *target = !text.empty() && text[0] == '/' ? text : FolderOf(link) + "/" + text;
  return true;
}

// True for a link of /proc (where /dev/stdout and /dev/fd/N lead): it names a
// file that a process holds open, whose path may be gone or none at all.
bool NamesAnOpenFile(const std::string& link) {
  char* folder = realpath(FolderOf(link).c_str(), nullptr);
  if (folder == nullptr) return false;
  const bool inProc = std::strncmp(folder, "/proc/", 6) == 0;
  std::free(folder);
  return inProc;
}

}  // namespace

Status NativeFile::OpenToRead(const std::u16string& path, NativeFile* file) {
  const int fd = OpenWithoutWaiting(Native(path), O_RDONLY);
  if (fd < 0) return SystemError(path, errno);
  *file = NativeFile(fd, path);
  struct stat status;
  if (fstat(fd, &status) != 0) return SystemError(path, errno);
  if (!S_ISREG(status.st_mode)) {
    file->Close();
    return NotPlainFile(path);
  }
  return Status::OK();
}

Status NativeFile::OpenDeviceToWrite(const std::u16string& path, NativeFile* file) {
  // A plain file reached through /proc (a redirected standard output) is
  // added to, as the shell that opened it would; a device ignores the flag.
  const int fd = OpenWithoutWaiting(Native(path), O_WRONLY | O_APPEND);
  if (fd < 0) return SystemError(path, errno);
  *file = NativeFile(fd, path);
  return Status::OK();
}

Status NativeFile::Size(uint64_t* size) {
  struct stat status;
  if (fstat(Descriptor(handle_), &status) != 0) return SystemError(name_, errno);
  *size = static_cast<uint64_t>(status.st_size);
  return Status::OK();
}

Status NativeFile::CreateBeside(const std::u16string& path, NativeFile* file, std::u16string* createdPath) {
  std::string created = Native(path) + ".tmpXXXXXX";
  const int fd = mkostemp(&created[0], O_CLOEXEC);
  if (fd < 0) return SystemError(path, errno);
  *file = NativeFile(fd, path);
  *createdPath = Utf16FromUtf8(created);
  // mkostemp makes the file private to us; what we publish must be readable
  // as any other new file of ours would be.
  if (fchmod(fd, PlainFileMode()) != 0) {
    const Status failed = SystemError(path, errno);
    file->Close();
    unlink(created.c_str());
    return failed;
  }
  return Status::OK();
}

Status NativeFile::Read(char* buffer, size_t room, size_t* got) {
  for (;;) {
    const ssize_t n = read(Descriptor(handle_), buffer, room);
    if (n >= 0) {
      *got = static_cast<size_t>(n);
      return Status::OK();
    }
    if (errno != EINTR) return SystemError(name_, errno);
  }
}

Status NativeFile::Write(const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = write(Descriptor(handle_), bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return SystemError(name_, errno);
    }
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return Status::OK();
}

Status NativeFile::FlushAndClose() {
  // EINVAL and ENOTSUP: a pipe, a terminal or another device that keeps nothing on a disk.
  const bool synced = fsync(Descriptor(handle_)) == 0 || errno == EINVAL || errno == ENOTSUP;
  const Status flushed = synced ? Status::OK() : SystemError(name_, errno);
  // A close that fails may have lost written bytes, so it counts too.
  const int closed = close(Descriptor(std::exchange(handle_, kClosed)));
  if (!flushed.ok()) return flushed;
  return closed == 0 ? Status::OK() : SystemError(name_, errno);
}

void NativeFile::Close() {
  if (handle_ != kClosed) close(Descriptor(std::exchange(handle_, kClosed)));
}

Status FindWritePlace(const std::u16string& path, WritePlace* place) {
  std::string target = Native(path);
  struct stat status;
  // A folder is left where it is: the move over it fails and says why.
  if (stat(target.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
    *place = WritePlace{true, path};
    return Status::OK();
  }
  for (int links = 0; lstat(target.c_str(), &status) == 0 && S_ISLNK(status.st_mode); ++links) {
    if (links == kMostLinks) return SystemError(path, ELOOP);
    if (NamesAnOpenFile(target)) {
      *place = WritePlace{true, path};
      return Status::OK();
    }
    if (!FollowLink(target, &target)) return SystemError(path, errno);
  }
  *place = WritePlace{false, Utf16FromUtf8(target)};
  return Status::OK();
}

Status MoveIntoPlace(const std::u16string& from, const std::u16string& to, bool replace) {
  const std::string source = Native(from);
  const std::string target = Native(to);
  if (replace) {
    if (rename(source.c_str(), target.c_str()) != 0) return SystemError(to, errno);
  } else {
    // link() gives the file its new name only if that name is still free.
    if (link(source.c_str(), target.c_str()) != 0) return SystemError(to, errno);
    unlink(source.c_str());
  }
  return FlushFolderOf(to);
}

Status RemoveFile(const std::u16string& path) {
  if (unlink(Native(path).c_str()) == 0 || errno == ENOENT) return Status::OK();
  return SystemError(path, errno);
}

Status CreateFolder(const std::u16string& path) {
  const std::string native = Native(path);
  if (mkdir(native.c_str(), 0777) == 0) return Status::OK();
  if (errno != EEXIST) return SystemError(path, errno);
  struct stat status;
  if (stat(native.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return Status::OK();
  return SystemError(path, EEXIST);  // something else has the folder's name
}

}  // namespace platform
