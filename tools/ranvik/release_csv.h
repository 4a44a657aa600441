// The CSV form of a release, which `ranvik build` reads and `ranvik dump`
// writes: one row per record, start IP, end IP, country, area, with dotted
// addresses and UTF-8 texts, in ascending order of ranges that do not overlap
// and end below the version record's range. The version record itself is no
// row: build adds it from the release date.
#ifndef RANVIK_TOOLS_RANVIK_RELEASE_CSV_H_
#define RANVIK_TOOLS_RANVIK_RELEASE_CSV_H_

#include <cstddef>
#include <string>
#include <vector>

#include "database/database_builder.h"
#include "database/locate_base.h"

namespace ranvik_cli {

// The records of the rows, texts converted to GBK, and the line each row
// starts on. False, with "line N: reason", at the first row that is refused.
bool RecordsFromCsv(const std::string& csv, std::vector<ranvik::BuildRecord>* records, std::vector<size_t>* lines,
                    std::string* error);

// Appends the row of one record; false when a text is no valid GBK.
bool AppendRecordRow(const ranvik::LocateResult& record, std::string* csv, std::string* error);

}  // namespace ranvik_cli

#endif  // RANVIK_TOOLS_RANVIK_RELEASE_CSV_H_
