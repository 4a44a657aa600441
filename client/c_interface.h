// What the C functions of the library share: the guard that keeps C++
// exceptions from crossing into C, and the way a handle keeps its message.
#ifndef RANVIK_CLIENT_C_INTERFACE_H_
#define RANVIK_CLIENT_C_INTERFACE_H_

#include <new>
#include <string>

#include "client/client_error.h"
#include "ranvik/client.h"

namespace ranvik {

// Runs `work` (which returns a ClientError), puts its message into *message
// ("" on success) and returns its error value. Running out of memory becomes
// RANVIK_ERROR_OUT_OF_MEMORY instead of an exception in the caller's C code.
template <typename Work>
int32_t RunGuarded(std::string* message, Work work) {
  try {
    const ClientError outcome = work();
    *message = outcome.ok() ? std::string() : outcome.status.message();
    return outcome.error;
  } catch (const std::bad_alloc&) {
    message->assign("out of memory");
    return RANVIK_ERROR_OUT_OF_MEMORY;
  }
}

}  // namespace ranvik

#endif  // RANVIK_CLIENT_C_INTERFACE_H_
