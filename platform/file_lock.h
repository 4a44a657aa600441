// An exclusive lock among processes, held on a lock file: the system's own
// lock of the whole file (flock on POSIX, LockFileEx on Windows), so that the
// system gives it back when the holder ends in any way, a kill included.
//
// A lock file is created when missing and is never removed: removing it would
// let a later locker lock a new file of the same name while an earlier holder
// still holds the old one. The lock keeps out only those who lock the same
// file through this class; the file's bytes are never read or written, and a
// started program never inherits the lock.
//
// Move-only; an empty object holds nothing. One thread at a time per object.
#ifndef RANVIK_PLATFORM_FILE_LOCK_H_
#define RANVIK_PLATFORM_FILE_LOCK_H_

#include <string>
#include <vector>

#include "platform/native_file.h"
#include "platform/status.h"

namespace platform {

class FileLock {
 public:
  FileLock() = default;
  FileLock(FileLock&&) = default;
  FileLock& operator=(FileLock&&) = default;

  // Takes the lock of `path` if no one holds it, without waiting. Ok both
  // when it was taken and when another holds it: held() then tells which. A
  // failure means that the lock file could not be made or opened.
  static ranvik::Status TryAcquire(const std::u16string& path, FileLock* lock);

  // Takes the lock of `path`, waiting up to `timeoutSeconds` for its holder
  // to give it back. Fails (kTryLater), naming the file, when it is still
  // held then; any other failure means that the lock file could not be made
  // or opened.
  static ranvik::Status Acquire(const std::u16string& path, double timeoutSeconds, FileLock* lock);

  // Takes the lock of any one of `paths`, the first free one in their order,
  // waiting up to `timeoutSeconds` while every one is held: a count of turns
  // among processes. Fails as Acquire does, naming the first file.
  static ranvik::Status AcquireAny(const std::vector<std::u16string>& paths, double timeoutSeconds,
                                   FileLock* lock);

  bool held() const { return file_.IsOpen(); }

  // Gives the lock back; the object then holds nothing.
  void Release() { file_ = NativeFile(); }

 private:
  // Takes the lock of `path` into *lock, or leaves it empty when another
  // holds it.
  static ranvik::Status TryOne(const std::u16string& path, FileLock* lock);

  NativeFile file_;  // the open lock file, locked; closing it gives the lock back
};

}  // namespace platform

#endif  // RANVIK_PLATFORM_FILE_LOCK_H_
