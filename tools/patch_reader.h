// Reads a patch file back: parses and checks its header, decodes its payload,
// lists its change records with their texts, and applies them to the older
// database's record list.
//
// Every function checks what it reads and returns false, with a reason in
// *error, for a patch that is damaged or does not fit; nothing is trusted.
// Plain functions over values; safe from any thread.
#ifndef RANVIK_TOOLS_PATCH_READER_H_
#define RANVIK_TOOLS_PATCH_READER_H_

#include <string>
#include <vector>

#include "database/database_builder.h"
#include "database/ranvik_reader.h"
#include "generator/change_record.h"
#include "generator/patch_header.h"

namespace ranvik {

// A checked patch: its header and its uncompressed payload.
struct Patch {
  PatchHeader header;
  std::vector<uint8_t> payload;
};

// One change record with the texts that it refers to (empty for a Delete).
struct PatchChange {
  ChangeRecord record;
  std::string country;
  std::string area;
};

// Checks the magic, the header CRC and the section offsets, and decodes the
// stream, which must end with its end marker at the end of the file and
// yield exactly the payload size.
bool ReadPatch(const std::string& fileBytes, Patch* patch, std::string* error);

// The change records in their order. Checks each kind, each index against the
// older record count and each text offset against its pool.
bool ListChanges(const Patch& patch, std::vector<PatchChange>* changes, std::string* error);

// Records 1 to the record count of a valid reader, in order: the record list
// that a patch applies to or leads to.
std::vector<BuildRecord> RecordList(RanvikReader& reader);

// Applies the patch to the older database's records, which must be as many
// as the header says: keeps every record that no Delete names, gives a
// Modify's record its new texts, and puts the Inserts of index k, in order,
// right after older record k. An inserted record's end IP is not carried; it
// is taken as the address before the next record's start, which holds for
// databases whose ranges adjoin.
bool ApplyPatch(const Patch& patch, const std::vector<BuildRecord>& older, std::vector<BuildRecord>* result,
                std::string* error);

}  // namespace ranvik

#endif  // RANVIK_TOOLS_PATCH_READER_H_
