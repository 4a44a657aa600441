// What a client makes of a patch: the older database's record list with the
// patch's changes applied.
//
// The patch is checked as it is applied and a patch that does not fit the
// records fails with a Corruption status; nothing is trusted. Plain functions
// over values; safe from any thread.
#ifndef RANVIK_CLIENT_APPLY_PATCH_H_
#define RANVIK_CLIENT_APPLY_PATCH_H_

#include <vector>

#include "database/database_builder.h"
#include "database/ranvik_reader.h"
#include "generator/patch_format.h"
#include "platform/status.h"

namespace ranvik {

// Records 1 to the record count of a valid reader, in order: the record list
// that a patch applies to or leads to.
std::vector<BuildRecord> RecordList(RanvikReader& reader);

// Applies the patch to the older database's records, which must be as many
// as the header says: keeps every record that no Delete names, gives a
// Modify's record its new texts, and puts the Inserts of index k, in order,
// right after older record k. An inserted record's end IP is not carried; it
// is taken as the address before the next record's start, which holds for
// databases whose ranges adjoin.
Status ApplyPatch(const Patch& patch, const std::vector<BuildRecord>& older, std::vector<BuildRecord>* result);

}  // namespace ranvik

#endif  // RANVIK_CLIENT_APPLY_PATCH_H_
