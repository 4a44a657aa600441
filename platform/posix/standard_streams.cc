// POSIX streams pass bytes through as they are.
#include "platform/standard_streams.h"

namespace platform {

void UseBinaryStandardStreams() {}

}  // namespace platform
