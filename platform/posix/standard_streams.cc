// POSIX streams pass bytes through as they are.
#include "platform/standard_streams.h"

#include <unistd.h>

namespace platform {

void UseBinaryStandardStreams() {}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

}  // namespace platform
