/*
 * Keeps the latest failure's error number in one variable, set through Fail or FailWith and put
 * into words by LastErrorText.
 */
#include "platform/posix/last_error.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace platform {
namespace {
int lastError = 0;
}  // namespace

bool Fail() { return FailWith(errno); }

bool FailWith(int error) {
  lastError = error;
  return false;
}

std::string LastErrorText() { return lastError == 0 ? std::string("no error") : std::strerror(lastError); }

}  // namespace platform
