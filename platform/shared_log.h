// A log file that several processes append to at once, one line per call,
// each line stamped with the time (UTC, to the second) and kept to one line:
// the text is UTF-8, and its control characters (C1 included) and the bytes
// that are no UTF-8 are written as escapes, as the tool shows them
// (EscapedLine in platform/utf.h).
//
// The log stays bounded: once it has reached kLogRotationSize bytes, the next
// line starts a new file and the full one is kept as "<log>.1", in place of
// the one kept before. The move is made under the lock file "<log>.lock", so
// that of several processes that find the log full only one moves it.
// Written once over the platform calls; one thread at a time per process.
#ifndef RANVIK_PLATFORM_SHARED_LOG_H_
#define RANVIK_PLATFORM_SHARED_LOG_H_

#include <cstdint>
#include <string>

#include "platform/status.h"

namespace platform {

constexpr uint64_t kLogRotationSize = 1 << 20;

// Appends "TIME TEXT\n" to `logFile`. A log that is full but cannot be moved
// aside still gets the line; the failure is returned all the same.
ranvik::Status AppendLogLine(const std::u16string& logFile, const std::string& text);

}  // namespace platform

#endif  // RANVIK_PLATFORM_SHARED_LOG_H_
