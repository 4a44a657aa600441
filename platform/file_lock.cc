// The waiting side of the file lock, the same on every platform: the native
// try is repeated, with pauses that grow from a millisecond to a tenth of a
// second, so that a lock given back is taken soon without keeping a
// processor busy while many wait.
#include "platform/file_lock.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <thread>

#include "platform/utf.h"

namespace platform {

using ranvik::Status;

Status FileLock::TryAcquire(const std::u16string& path, FileLock* lock) {
  lock->Release();
  return TryNative(path, &lock->handle_);
}

Status FileLock::Acquire(const std::u16string& path, double timeoutSeconds, FileLock* lock) {
  return Wait({path}, std::max(timeoutSeconds, 0.0), lock);
}

Status FileLock::AcquireAny(const std::vector<std::u16string>& paths, FileLock* lock) {
  return Wait(paths, -1, lock);
}

Status FileLock::Wait(const std::vector<std::u16string>& paths, double timeoutSeconds, FileLock* lock) {
  assert(!paths.empty() && "a wait for one of no locks would never end");
  lock->Release();
  const auto start = std::chrono::steady_clock::now();
  std::chrono::milliseconds pause(1);
  for (;;) {
    for (const std::u16string& path : paths) {
      RANVIK_RETURN_IF_ERROR(TryNative(path, &lock->handle_));
      if (lock->held()) return Status::OK();
    }
    const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
    if (timeoutSeconds >= 0 && waited.count() >= timeoutSeconds) {
      return Status::IOError(Utf8FromUtf16(paths.front()), "still locked by another process after " +
                                       std::to_string(static_cast<int>(waited.count())) + " seconds");
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(100));
  }
}

}  // namespace platform
