// Taking back the newest release before clients take it: the list goes back
// to the release before it, the patches into it and its full copy go, and
// the manifest follows, with the full copies of the release that the list
// names again and of the one before that (publish_release_files.h).
//
// In the order that keeps every client's view whole: the list and its
// published copy name the earlier release first, then the archive goes from
// dat/, then the full copies and the manifest are made for the earlier
// release, and the patches into the withdrawn one go last. A withdrawal
// stopped halfway is finished by the same call again: the list then names
// the release before while the archive is still there.
//
// Refused, with the reason, for any version but the newest archive that the
// list names (or, halfway, named), for the first release, and while a
// generator makes a patch into it. Takes the release lock, waiting as a
// release does, and first finishes or undoes a release that was stopped.
// Single-threaded.
#ifndef RANVIK_PUBLISHER_RELEASE_WITHDRAWAL_H_
#define RANVIK_PUBLISHER_RELEASE_WITHDRAWAL_H_

#include <cstdint>
#include <string>

#include "platform/status.h"
#include "publisher/operator.h"

namespace ranvik {

// `programFolder` ends with its separator; *earlier gets the release that the
// list names afterwards. A refusal is kInvalidArgument and changes nothing; a
// failed step (also told to `theOperator`) leaves what the next call finishes.
Status WithdrawRelease(const std::u16string& programFolder, uint32_t version, Operator* theOperator,
                       uint32_t* earlier);

}  // namespace ranvik

#endif  // RANVIK_PUBLISHER_RELEASE_WITHDRAWAL_H_
