#include "platform/shared_log.h"

#include <ctime>

#include "platform/file_lock.h"
#include "platform/native_file.h"
#include "platform/platform.h"
#include "platform/utf.h"

namespace platform {
namespace {

using ranvik::Status;

// How long a process waits for another that is moving the full log aside,
// which takes one rename.
constexpr double kRotationPatience = 10;

// "2026-12-20T08:30:00Z"
std::string UtcTimeText() {
  const std::time_t now = std::time(nullptr);
  char text[32] = "";
  // gmtime's one result is ours alone while the process logs from one thread.
  const std::tm* utc = std::gmtime(&now);
  if (utc != nullptr) std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", utc);
  return text;
}

bool IsFull(const std::u16string& logFile) {
  uint64_t size = 0;
  return FileSizeOf(logFile, &size).ok() && size >= kLogRotationSize;
}

// Moves the full log to "<log>.1", unless another process has done so since
// it was found full.
Status MoveFullLogAside(const std::u16string& logFile) {
  FileLock lock;
  RANVIK_RETURN_IF_ERROR(FileLock::Acquire(logFile + u".lock", kRotationPatience, &lock));
  if (!IsFull(logFile)) return Status::OK();
  return MoveIntoPlace(logFile, logFile + u".1", true);
}

}  // namespace

Status AppendLogLine(const std::u16string& logFile, const std::string& text) {
  const Status moved = IsFull(logFile) ? MoveFullLogAside(logFile) : Status::OK();
  RANVIK_RETURN_IF_ERROR(AppendToFile(logFile, UtcTimeText() + " " + EscapedLine(text, true) + "\n"));
  return moved;
}

}  // namespace platform
