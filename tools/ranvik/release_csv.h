// The CSV form of a release, which `ranvik build` reads and `ranvik dump`
// writes: one row per record, start IP, end IP, country, area, with dotted
// addresses and UTF-8 texts, in ascending order of ranges that do not overlap
// and end below the version record's range. The version record itself is no
// row: build adds it from the release date.
//
// A patch gives an inserted range the end that the next range's start
// implies, so it cannot carry a gap between ranges: the ranges of the rows
// follow each other without one, and the last ends right below the version
// record's range. Addresses below the first row's range may stay uncovered.
#ifndef RANVIK_TOOLS_RANVIK_RELEASE_CSV_H_
#define RANVIK_TOOLS_RANVIK_RELEASE_CSV_H_

#include <string>
#include <vector>

#include "database/database_builder.h"
#include "database/locate_result.h"
#include "platform/status.h"

namespace ranvik_cli {

// The location that fills the gaps between rows: GBK texts.
struct GapFill {
  std::string country;
  std::string area;
};

// Reads "COUNTRY[,AREA]" in UTF-8, quoted as in the CSV where a text holds a
// comma; the area is empty when not given.
ranvik::Status ReadGapFill(const std::string& text, GapFill* fill);

// The records of the rows, texts converted to GBK, and where each comes from:
// "line N", or for a record that fills a gap, "the gap filled above line N" or
// "the gap filled below line N". A gap is refused unless `fill` is given. The
// failure names the line of the first row that is refused, "line N: reason";
// a CSV without rows is refused as well.
ranvik::Status RecordsFromCsv(const std::string& csv, const GapFill* fill, std::vector<ranvik::BuildRecord>* records,
                              std::vector<std::string>* origins);

// Appends the row of one record; a Corruption when a text is no valid GBK.
ranvik::Status AppendRecordRow(const ranvik::LocateResult& record, std::string* csv);

}  // namespace ranvik_cli

#endif  // RANVIK_TOOLS_RANVIK_RELEASE_CSV_H_
