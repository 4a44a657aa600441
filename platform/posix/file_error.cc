/*
 * Sorts errno values into Status kinds: only ENOENT becomes NotFound, so even ENOTDIR is an
 * IOError.
 */
#include "platform/posix/file_error.h"

#include <cerrno>
#include <cstring>

namespace platform {

ranvik::Status FileError(const std::string& path, int error) {
  if (error == ENOENT) return ranvik::Status::NotFound(path, std::strerror(error));
  return ranvik::Status::IOError(path, std::strerror(error));
}

}  // namespace platform
