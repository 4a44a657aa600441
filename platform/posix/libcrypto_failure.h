// The failure of a libcrypto call, with the library's own reason, for the
// digest and the signatures. Internal to the POSIX platform layer.
#ifndef RANVIK_PLATFORM_POSIX_LIBCRYPTO_FAILURE_H_
#define RANVIK_PLATFORM_POSIX_LIBCRYPTO_FAILURE_H_

#include <openssl/err.h>

#include <string>

#include "platform/status.h"

namespace platform {

// "`what`: CALL failed: reason", the reason of the library's latest failure.
inline ranvik::Status LibcryptoFailure(const char* what, const char* call) {
  char reason[256];
  ERR_error_string_n(ERR_get_error(), reason, sizeof reason);
  return ranvik::Status::IOError(what, std::string(call) + " failed: " + reason);
}

}  // namespace platform

#endif  // RANVIK_PLATFORM_POSIX_LIBCRYPTO_FAILURE_H_
