/*
 * Turns an errno value into a Status: ENOENT becomes NotFound, other values IOError, with
 * strerror's text as reason.
 */
#include "platform/system_error.h"

#include <cerrno>
#include <cstring>

namespace platform {

ranvik::Status SystemError(const std::string& what, int error) {
  const std::string reason = std::strerror(error);
  return error == ENOENT ? ranvik::Status::NotFound(what, reason) : ranvik::Status::IOError(what, reason);
}

}  // namespace platform
