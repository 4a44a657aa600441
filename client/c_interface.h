// What the C functions of the library share: the one place where a Status
// becomes an error value, the guard that keeps every C++ exception from
// crossing into C, and the way a handle keeps its message.
#ifndef RANVIK_CLIENT_C_INTERFACE_H_
#define RANVIK_CLIENT_C_INTERFACE_H_

#include <cstdint>
#include <exception>
#include <new>
#include <string>

#include "platform/status.h"
#include "ranvik/client.h"

namespace ranvik {

// The ranvik_error value of a failure of kind `code` (RANVIK_OK for kOk).
int32_t ErrorValueOf(Status::Code code);

// Runs `work` (which returns a Status), puts its message into *message ("" on
// success) and returns its error value. Running out of memory becomes
// RANVIK_ERROR_OUT_OF_MEMORY and any other exception RANVIK_ERROR_INTERNAL,
// instead of an exception in the caller's C code.
template <typename Work>
int32_t RunGuarded(std::string* message, Work work) noexcept {
  Status outcome;
  try {
    outcome = work();
  } catch (const std::bad_alloc&) {
    outcome = Status::OutOfMemory();
  } catch (const std::exception& failure) {
    outcome = Status::Internal("", failure.what());
  } catch (...) {
    outcome = Status::Internal("", "an unexpected exception");
  }
  try {
    *message = outcome.ok() ? std::string() : outcome.message();
  } catch (const std::bad_alloc&) {
    // No room for the message: the error value alone tells.
    message->clear();
  }
  return ErrorValueOf(outcome.code());
}

}  // namespace ranvik

#endif  // RANVIK_CLIENT_C_INTERFACE_H_
