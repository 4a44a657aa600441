// The file lock on POSIX systems: flock on a descriptor of its own, opened
// with close-on-exec so that no started program inherits the lock. An flock
// belongs to the open file, so two objects of one process exclude each other
// as two processes do.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_lock.h"
#include "platform/system_error.h"
#include "platform/utf.h"

namespace platform {

ranvik::Status FileLock::TryNative(const std::u16string& path, intptr_t* handle) {
  const int fd = open(Utf8FromUtf16(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) return SystemError(path, errno);
  int locked;
  while ((locked = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (locked == 0) {
    *handle = fd;
    return ranvik::Status::OK();
  }
  const int error = errno;
  close(fd);
  *handle = kNone;
  return error == EWOULDBLOCK ? ranvik::Status::OK() : SystemError(path, error);
}

void FileLock::Release() {
  // Closing the only descriptor of the open file gives its lock back.
  if (handle_ != kNone) close(static_cast<int>(std::exchange(handle_, kNone)));
}

}  // namespace platform
