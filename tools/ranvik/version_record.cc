/*
 * Turns a release date and date form, given as text, into the record of the top 256 addresses, and
 * reads both back from a version number. The two parsers check the text and fill the values from
 * which VersionRecord builds the range, with the date in its last field. For display,
 * VersionDateText splits a version number, and DateFormName rebuilds the date in each form to see
 * which one an area text begins with.
 */
#include "tools/ranvik/version_record.h"

#include <cstdio>
#include <cstring>

namespace ranvik_cli {
namespace {

// The country text of the version record: "IANA保留地址" (IANA reserved
// addresses) in GBK, as the range is reserved.
constexpr const char* kVersionCountry = "IANA\xB1\xA3\xC1\xF4\xB5\xD8\xD6\xB7";

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Needs a month from 1 to 12, as it indexes the table. February gives 29 in 2024 and 28 in 1900.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool StartsWith(const char* text, const std::string& prefix) {
  return std::strncmp(text, prefix.c_str(), prefix.size()) == 0;
}

}  // namespace

bool ParseReleaseDate(const std::string& text, ReleaseDate* date) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i != 4 && i != 7 && (text[i] < '0' || text[i] > '9')) return false;
  }
  date->year = std::stoi(text.substr(0, 4));
  date->month = std::stoi(text.substr(5, 2));
  date->day = std::stoi(text.substr(8, 2));
  // The month range is tested before DaysInMonth runs, since month 13 or 00 would index outside
  // its table.
  return date->year >= 1 && date->month >= 1 && date->month <= 12 && date->day >= 1 &&
         date->day <= DaysInMonth(date->year, date->month);
}

bool ParseDateForm(const std::string& text, ranvik::DateForm* form) {
  if (text == "written") {
    *form = ranvik::DateForm::kWritten;
  } else if (text == "compact") {
    *form = ranvik::DateForm::kCompact;
  } else {
    return false;
  }
  return true;
}

ranvik::BuildRecord VersionRecord(const ReleaseDate& date, ranvik::DateForm form) {
  return {kVersionRecordStart, 0xFFFFFFFFu, kVersionCountry, ranvik::DateText(date.year, date.month, date.day, form)};
}

std::string VersionDateText(uint32_t version) {
  char text[32];
  // 20261220 splits into 2026, 12 and 20.
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", version / 10000, version / 100 % 100, version % 100);
  return text;
}

const char* DateFormName(const char* area, uint32_t version) {
  if (StartsWith(area, ranvik::DateTextOfVersion(version, ranvik::DateForm::kWritten))) return "written";
  if (StartsWith(area, ranvik::DateTextOfVersion(version, ranvik::DateForm::kCompact))) return "compact";
  return "unknown";
}

}  // namespace ranvik_cli
