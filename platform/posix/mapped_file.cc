// Reading a database file through a read-only mapping of the whole file.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"
#include "platform/system_error.h"
#include "platform/utf.h"

namespace platform {

ranvik::Status MappedFile::Open(const std::u16string& path, MappedFile* file) {
  const int fd = open(Utf8FromUtf16(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return SystemError(path, errno);
  struct stat status;
  void* data = MAP_FAILED;
  int error = 0;
  if (fstat(fd, &status) != 0) {
    error = errno;
  } else if (!S_ISREG(status.st_mode) || status.st_size <= 0) {
    error = EINVAL;  // only a plain file with bytes in it can be mapped; a folder or a device is no database
  } else {
    data = mmap(nullptr, static_cast<size_t>(status.st_size), PROT_READ, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) error = errno;
  }
  // The view keeps the file's bytes on its own.
  close(fd);
  if (data == MAP_FAILED) return SystemError(path, error);
  *file = MappedFile(static_cast<const uint8_t*>(data), static_cast<uint64_t>(status.st_size));
  return ranvik::Status::OK();
}

void MappedFile::Unmap() {
  if (data_ != nullptr) munmap(const_cast<uint8_t*>(data_), static_cast<size_t>(size_));
  Release();
}

}  // namespace platform
