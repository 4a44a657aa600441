// The version record that `ranvik build` puts last: the range
// 255.255.255.0-255.255.255.255, which every release keeps, so that the
// version records of two releases always pair up in a patch.
#ifndef RANVIK_TOOLS_RANVIK_VERSION_RECORD_H_
#define RANVIK_TOOLS_RANVIK_VERSION_RECORD_H_

#include <cstdint>
#include <string>

#include "database/database_builder.h"
#include "database/database_format.h"

namespace ranvik_cli {

constexpr uint32_t kVersionRecordStart = 0xFFFFFF00u;

struct ReleaseDate {
  int year;
  int month;
  int day;
};

// "YYYY-MM-DD" naming a day of the calendar, year 1 or later.
bool ParseReleaseDate(const std::string& text, ReleaseDate* date);
// "written" or "compact".
bool ParseDateForm(const std::string& text, ranvik::DateForm* form);

ranvik::BuildRecord VersionRecord(const ReleaseDate& date, ranvik::DateForm form);

// "YYYY-MM-DD" of a version number.
std::string VersionDateText(uint32_t version);

// The form in which a version record's area text carries the date of
// `version`: "written", "compact", or "unknown" when it carries neither.
const char* DateFormName(const char* area, uint32_t version);

}  // namespace ranvik_cli

#endif  // RANVIK_TOOLS_RANVIK_VERSION_RECORD_H_
