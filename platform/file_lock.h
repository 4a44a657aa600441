// An exclusive lock that serializes work across processes: whoever holds the
// lock of a lock file may do what the file stands for. flock on POSIX systems,
// LockFileEx on Windows. The system lets go of the lock when its holder ends,
// however it ends, so a holder that was killed leaves no stale lock. The lock
// file itself stays where it is: removing it would let two processes each
// lock a file of that name.
//
// One FileLock object per holder, used by one thread at a time. Move-only.
#ifndef RANVIK_PLATFORM_FILE_LOCK_H_
#define RANVIK_PLATFORM_FILE_LOCK_H_

#include <string>

#include "platform/native_file.h"
#include "platform/status.h"

namespace platform {

class FileLock {
 public:
  FileLock() = default;

  // Opens the lock file `path`, creating an empty one when there is none, and
  // takes its lock into *lock, which gives up any lock it held. Waits up to
  // `patienceSeconds` while another holder has it; an IOError that says so
  // when it is held still. Holders that wait are not served in any order.
  static ranvik::Status Take(const std::u16string& path, double patienceSeconds, FileLock* lock);

  bool held() const { return held_; }

 private:
  NativeFile file_;  // holds the lock while it is open
  bool held_ = false;
};

}  // namespace platform

#endif  // RANVIK_PLATFORM_FILE_LOCK_H_
