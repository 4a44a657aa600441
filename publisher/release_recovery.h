// Finishing or undoing a release that was stopped halfway, the way a database
// makes a transaction durable: a run records its intent in the journal
// (release_journal.h) before its first change, and the list file's rename
// over versions.ini is its commit. A run stopped before the commit is undone:
// its archive, the only thing it changed, is removed, when it is the very
// file that the journal describes; a journal that does not prove it (any
// other file of that name, a journal damaged or written by hand) stops the
// recovery with the reason, and nothing is removed. One stopped after it is
// finished: the list is published and the generators of the listed versions
// are started. Either way the journal goes, and with it the temporary files
// that stopped writes left in the program folder, in dat, in web and in its
// patch folders, those only that no writer still holds (a generator may be
// writing its patch).
//
// Dropshelf recovers at the start of every run, under the release lock, and
// so can a repair tool. Single-threaded.
#ifndef RANVIK_PUBLISHER_RELEASE_RECOVERY_H_
#define RANVIK_PUBLISHER_RELEASE_RECOVERY_H_

#include <string>

#include "platform/file_lock.h"
#include "platform/status.h"
#include "publisher/operator.h"

namespace ranvik {

// How long a run waits for an earlier one to end, in seconds.
constexpr double kReleaseLockPatience = 30;

// Takes the release lock of the program folder `programFolder` (which ends
// with its separator) into *lock, waiting up to kReleaseLockPatience.
Status LockReleases(const std::u16string& programFolder, platform::FileLock* lock);

// Brings the program folder to the old or the whole new state of a release
// that was stopped halfway, if there is one, and removes the abandoned
// temporary files. The caller holds the release lock (LockReleases). Each
// failed step is told to `theOperator` (whose messages are not used); a
// failure is returned when the folder could not be brought to either state,
// and the journal then stays for a later try.
Status RecoverInterruptedRelease(const std::u16string& programFolder, Operator* theOperator);

}  // namespace ranvik

#endif  // RANVIK_PUBLISHER_RELEASE_RECOVERY_H_
