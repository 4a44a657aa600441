// A failure of the client library as its C interface reports it: the error
// value (ranvik_error) that names its kind for a program, and the Status
// whose message says what failed and where for a person.
#ifndef RANVIK_CLIENT_CLIENT_ERROR_H_
#define RANVIK_CLIENT_CLIENT_ERROR_H_

#include <cstdint>

#include "ranvik/client.h"
#include "platform/status.h"

namespace ranvik {

struct ClientError {
  int32_t error = RANVIK_OK;
  Status status;

  static ClientError Ok() { return ClientError(); }
  bool ok() const { return error == RANVIK_OK; }
};

// The failure of kind `error` (a ranvik_error value) for the reason `status`.
inline ClientError ClientFailure(int32_t error, const Status& status) { return ClientError{error, status}; }

}  // namespace ranvik

#endif  // RANVIK_CLIENT_CLIENT_ERROR_H_
