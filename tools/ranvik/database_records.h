// The record list of a database, copied out of its reader for the builder
// and the patch code.
#ifndef RANVIK_TOOLS_RANVIK_DATABASE_RECORDS_H_
#define RANVIK_TOOLS_RANVIK_DATABASE_RECORDS_H_

#include <vector>

#include "database/database_builder.h"
#include "database/ranvik_reader.h"

namespace ranvik_cli {

// Records 1 to the record count of a valid reader, in order.
std::vector<ranvik::BuildRecord> ReadRecords(ranvik::RanvikReader& reader);

}  // namespace ranvik_cli

#endif  // RANVIK_TOOLS_RANVIK_DATABASE_RECORDS_H_
