// Taking a file lock with a bounded wait, the same on every platform: the
// native lock is tried again and again until it is free or the patience ends.
// (Neither flock nor LockFileEx waits for a bounded time by itself.)
#include "platform/file_lock.h"

#include <chrono>
#include <thread>

#include "platform/utf.h"

namespace platform {

ranvik::Status FileLock::Take(const std::u16string& path, double patienceSeconds, FileLock* lock) {
  FileLock taking;
  RANVIK_RETURN_IF_ERROR(NativeFile::OpenToLock(path, &taking.file_));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(patienceSeconds);
  for (;;) {
    RANVIK_RETURN_IF_ERROR(taking.file_.TryLock(&taking.held_));
    if (taking.held_) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      return ranvik::Status::IOError(Utf8FromUtf16(path), "still locked by another process after " +
                                                              std::to_string(static_cast<int>(patienceSeconds)) +
                                                              " seconds");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  *lock = std::move(taking);
  return ranvik::Status::OK();
}

}  // namespace platform
