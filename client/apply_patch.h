// What a client makes of a patch: the older database's record list with the
// patch's changes applied, checked to be the newer release the header names.
//
// Record lists are LocateResults whose texts belong to someone else: the
// older list's to its reader's bytes, an inserted or modified record's to
// the patch. A text that many records share is never copied, so the memory
// that a list takes grows with its number of records only. The reader's
// bytes (RanvikReader::BytesOwner) and the patch must outlive the lists made
// from them.
//
// The patch is checked as it is applied and a patch that does not fit the
// records fails with a Corruption status; nothing is trusted. Plain functions
// over values; safe from any thread.
#ifndef RANVIK_CLIENT_APPLY_PATCH_H_
#define RANVIK_CLIENT_APPLY_PATCH_H_

#include <vector>

#include "database/locate_result.h"
#include "database/ranvik_reader.h"
#include "format/patch_format.h"
#include "platform/status.h"

namespace ranvik {

// Records 1 to the record count of the reader, in order: the record list
// that a patch applies to or leads to.
std::vector<LocateResult> RecordList(const RanvikReader& reader);

// Applies the patch's changes to the older database's records, which must be
// as many as the header says: keeps every record that no Delete names, gives
// a Modify's record its new texts, and puts the Inserts of index k, in order,
// right after older record k. An inserted record's end IP is not carried; it
// is taken as the address before the next record's start, which holds for
// databases whose ranges adjoin. The list may fall short of the newer release
// (a run of changes that no matching pair closed is not in the patch).
Status ApplyChanges(const Patch& patch, const std::vector<LocateResult>& older, std::vector<LocateResult>* result);

// ApplyChanges, then the check that the result is the newer release that the
// header names: its record count and the version that its last record's date
// gives. A patch that deletes every record, or leads anywhere else, fails
// and leaves *result empty.
Status ApplyPatch(const Patch& patch, const std::vector<LocateResult>& older, std::vector<LocateResult>* result);

}  // namespace ranvik

#endif  // RANVIK_CLIENT_APPLY_PATCH_H_
