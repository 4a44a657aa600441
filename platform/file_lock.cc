// The file lock, the same on every platform over the native lock of an open
// file. A wait repeats the try with pauses that grow from a millisecond to a
// tenth of a second, so that a lock given back is taken soon without keeping
// a processor busy while many wait.
#include "platform/file_lock.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <thread>
#include <utility>

#include "platform/utf.h"

namespace platform {

using ranvik::Status;

Status FileLock::TryOne(const std::u16string& path, FileLock* lock) {
  NativeFile file;
  RANVIK_RETURN_IF_ERROR(NativeFile::OpenToLock(path, &file));
  bool taken = false;
  RANVIK_RETURN_IF_ERROR(file.TryLock(&taken));
  if (taken) lock->file_ = std::move(file);
  return Status::OK();
}

Status FileLock::TryAcquire(const std::u16string& path, FileLock* lock) {
  lock->Release();
  return TryOne(path, lock);
}

Status FileLock::Acquire(const std::u16string& path, double timeoutSeconds, FileLock* lock) {
  return AcquireAny({path}, timeoutSeconds, lock);
}

Status FileLock::AcquireAny(const std::vector<std::u16string>& paths, double timeoutSeconds, FileLock* lock) {
  assert(!paths.empty() && "a wait for one of no locks would never end");
  lock->Release();
  const auto start = std::chrono::steady_clock::now();
  std::chrono::milliseconds pause(1);
  for (;;) {
    for (const std::u16string& path : paths) {
      RANVIK_RETURN_IF_ERROR(TryOne(path, lock));
      if (lock->held()) return Status::OK();
    }
    const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
    if (waited.count() >= std::max(timeoutSeconds, 0.0)) {
      return Status::TryLater(Utf8FromUtf16(paths.front()), "still locked by another process after " +
                                       std::to_string(static_cast<int>(waited.count())) + " seconds");
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(100));
  }
}

}  // namespace platform
