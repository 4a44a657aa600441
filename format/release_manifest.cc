/*
 * Writes a release manifest as text and reads it back under strict rules. The reader goes line by
 * line: the first line must match exactly, later '#' lines go to ParseHeaderLine, and the rest go
 * to ParseEntry, which splits a line and then checks its fields. These helpers answer with an
 * empty text or with the problem, which LineError turns into a status that gives the line's
 * number. Times pass through DaysOfDate and its inverse DateOfDays, and UtcTimeOfText runs both to
 * find days that do not exist.
 */
#include "format/release_manifest.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdio>

#include "format/release_names.h"

namespace ranvik {

// Has external linkage through the header's extern declaration; a const at namespace scope would
// otherwise be local to this file.
const char kManifestFirstLine[] = "# ranvik release manifest 2";

namespace {

const char kFirstLineStem[] = "# ranvik release manifest ";
// The reader passes over this line as a comment, so changing it does not change how fields are
// read.
const char kFieldLine[] = "# VERSION RECORDS SIZE SHA256 RECORDS_SHA256 FULL_PATH FULL_SIZE";
constexpr size_t kFieldCount = 7;
// Each value is a field's place in a release line and indexes fields, values and kFieldNames
// alike, so this order must agree with kFieldNames and with what EncodeManifest writes.
enum Field { kVersion, kRecords, kSize, kSha256, kRecordsSha256, kFullPath, kFullSize };
const char* const kFieldNames[kFieldCount] = {"VERSION",        "RECORDS",   "SIZE",     "SHA256",
                                              "RECORDS_SHA256", "FULL_PATH", "FULL_SIZE"};
constexpr size_t kDigestLength = 64;
const char kNoFullCopy[] = "-";
// The closing space is part of the match: "# TARGETS 5" is a plain comment.
const char kTargetField[] = "# TARGET ";
const char kWrittenField[] = "# WRITTEN ";
constexpr int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and
// back (the well-known civil-date arithmetic over 400-year eras).
int64_t DaysOfDate(int64_t year, int64_t month, int64_t day) {
  // Years are counted from March, so that a leap day comes last; January and February belong to
  // the year before.
  year -= month <= 2 ? 1 : 0;
  const int64_t era = year / 400;
  const int64_t yearOfEra = year - era * 400;
  // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: 0, 31, 61, 92
  // and so on.
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // An era has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For 1970-01-01
  // the shifted year is 1969: era 4, year of era 369, day of year 306, day of era 135080, and
  // 584388 + 135080 - 719468 = 0.
  return era * 146097 + dayOfEra - 719468;
}

void DateOfDays(int64_t days, int64_t* year, int64_t* month, int64_t* day) {
  days += 719468;
  const int64_t era = days / 146097;
  const int64_t dayOfEra = days - era * 146097;
  // Takes out the leap days before dividing by 365. Day 1460 of an era is the leap day that ends
  // year 3: (1460 - 1) / 365 = 3, where 1460 / 365 would give 4.
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Inverts the month formula of DaysOfDate: day 30 gives 152 / 153 = 0, March, and day 31 gives
  // 157 / 153 = 1, April.
  const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
  *day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  *month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  *year = yearOfEra + era * 400 + (*month <= 2 ? 1 : 0);
}

// A decimal number without sign or leading zeros, at most `max`.
bool ParseDecimal(const std::string& text, uint64_t max, uint64_t* value) {
  if (text.empty() || (text[0] == '0' && text.size() > 1)) return false;
  *value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, so that the value cannot wrap. With max 4294967295 and 429496729
    // read so far, a digit 5 passes, since 4294967290 / 10 is 429496729, but a 6 lowers the limit
    // to 429496728 and is refused. Needs a max of at least 9.
    if (*value > (max - digit) / 10) return false;
    *value = *value * 10 + digit;
  }
  return true;
}

bool IsDigest(const std::string& text) {
  if (text.size() != kDigestLength) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Splits a release line into its first seven fields; false when it has fewer.
bool SplitFields(const std::string& line, std::string (&fields)[kFieldCount]) {
  size_t start = 0;
  for (size_t k = 0; k < kFieldCount; ++k) {
    if (start == std::string::npos) return false;  // the line ended before field k
    const size_t space = line.find(' ', start);
    // Two spaces in a row, or one at the line's end, give an empty field, which ParseEntry refuses
    // by name.
    fields[k] = line.substr(start, space == std::string::npos ? std::string::npos : space - start);
    start = space == std::string::npos ? std::string::npos : space + 1;
  }
  return true;
}

// Reads one release line; an empty text on success, else what is wrong.
std::string ParseEntry(const std::string& line, ManifestEntry* entry) {
  std::string fields[kFieldCount];
  if (!SplitFields(line, fields)) return "fewer than seven fields";
  for (size_t k = 0; k < kFieldCount; ++k) {
    if (fields[k].empty()) return std::string(kFieldNames[k]) + " is empty";
  }
  if (!VersionOfText(fields[kVersion], &entry->version)) return "VERSION is not a version's name";
  const bool hasFullCopy = fields[kFullPath] != kNoFullCopy;
  const struct {
    Field field;
    uint64_t min;
    uint64_t max;
  } numbers[] = {{kRecords, 1, UINT32_MAX}, {kSize, 1, UINT32_MAX}, {kFullSize, 1, UINT64_MAX}};
  uint64_t values[kFieldCount] = {};
  for (const auto& number : numbers) {
    // Without a full copy the size stays 0 here; that its text is "-" is checked at the end.
    if (number.field == kFullSize && !hasFullCopy) continue;
    if (!ParseDecimal(fields[number.field], number.max, &values[number.field]) ||
        values[number.field] < number.min) {
      return std::string(kFieldNames[number.field]) + " is not a decimal number of its range";
    }
  }
  // The casts lose nothing, as both fields were held to UINT32_MAX above.
  entry->records = static_cast<uint32_t>(values[kRecords]);
  entry->size = static_cast<uint32_t>(values[kSize]);
  entry->sha256 = fields[kSha256];
  entry->recordsSha256 = fields[kRecordsSha256];
  entry->fullPath = hasFullCopy ? fields[kFullPath] : "";
  entry->fullSize = values[kFullSize];
  if (!IsDigest(entry->sha256)) return "SHA256 is not 64 lowercase hex digits";
  if (!IsDigest(entry->recordsSha256)) return "RECORDS_SHA256 is not 64 lowercase hex digits";
  // The path must be the one that VERSION implies, so no other path gets into an accepted entry.
  if (hasFullCopy && entry->fullPath != FullCopyPath(entry->version)) {
    return "FULL_PATH is neither " + FullCopyPath(entry->version) + " nor " + kNoFullCopy;
  }
  if (!hasFullCopy && fields[kFullSize] != kNoFullCopy) return "FULL_SIZE is not - for a FULL_PATH of -";
  return "";
}

// Why a first line is not the manifest's: another format version is named as such.
std::string FirstLineProblem(const std::string& line) {
  if (line.rfind(kFirstLineStem, 0) == 0) {
    // sizeof counts the NUL, hence the - 1; "# ranvik release manifest 3" leaves "3" for the
    // message.
    return "a manifest of format " + line.substr(sizeof kFirstLineStem - 1) + ", not of format 2, the one read here";
  }
  return "not \"" + std::string(kManifestFirstLine) + "\"";
}

Status LineError(size_t lineNumber, const std::string& problem) {
  return Status::Corruption("", "line " + std::to_string(lineNumber) + ": " + problem);
}

// Reads a header field's line into *header; an empty text on success (and
// for a comment), else what is wrong.
std::string ParseHeaderLine(const std::string& line, bool afterReleases, ManifestHeader* header) {
  const bool isTarget = line.rfind(kTargetField, 0) == 0;
  const bool isWritten = line.rfind(kWrittenField, 0) == 0;
  if (!isTarget && !isWritten) return "";
  const char* name = isTarget ? "TARGET" : "WRITTEN";
  if (afterReleases) return std::string(name) + " after a release line";
  // The flag is set before the value is parsed. A bad value makes DecodeManifest return without
  // handing the header out, so a half-filled one does not reach its caller.
  bool& has = isTarget ? header->hasTarget : header->hasWrittenAt;
  if (has) return std::string(name) + " given twice";
  has = true;
  const std::string value = line.substr(isTarget ? sizeof kTargetField - 1 : sizeof kWrittenField - 1);
  if (isTarget && !VersionOfText(value, &header->target)) return "TARGET is not a version's name";
  if (isWritten && !UtcTimeOfText(value, &header->writtenAt)) return "WRITTEN is not a time as YYYY-MM-DDTHH:MM:SSZ";
  return "";
}

}  // namespace

std::string FullCopyPath(uint32_t version) { return "full/" + VersionText(version) + ".dat.lzma"; }

std::string UtcTimeText(int64_t secondsSince1970) {
  // Division truncates toward zero, so a negative remainder takes one more day off. For -1 this
  // gives day -1 and second 86399, which is 1969-12-31T23:59:59Z.
  const int64_t days = secondsSince1970 / kSecondsPerDay - (secondsSince1970 % kSecondsPerDay < 0 ? 1 : 0);
  const int64_t second = secondsSince1970 - days * kSecondsPerDay;
  int64_t year = 0, month = 0, day = 0;
  DateOfDays(days, &year, &month, &day);
  // Room for any values: six numbers of at most 20 characters, six separators and the NUL make
  // 127.
  char text[128];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", static_cast<long long>(year),
                static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(second / 3600),
                static_cast<long long>(second / 60 % 60), static_cast<long long>(second % 60));
  return text;
}

bool UtcTimeOfText(const std::string& text, int64_t* secondsSince1970) {
  // The fields' places in "YYYY-MM-DDTHH:MM:SSZ", and their ranges.
  static const struct {
    size_t at, length;
    int64_t least, most;
  } kFields[] = {{0, 4, 1970, 9999}, {5, 2, 1, 12}, {8, 2, 1, 31}, {11, 2, 0, 23}, {14, 2, 0, 59}, {17, 2, 0, 59}};
  static const char kPattern[] = "0000-00-00T00:00:00Z";
  if (text.size() != sizeof kPattern - 1) return false;
  for (size_t k = 0; k < text.size(); ++k) {
    const bool digit = text[k] >= '0' && text[k] <= '9';
    // A '0' in the pattern stands for any digit; every other character must match as it is.
    if (kPattern[k] == '0' ? !digit : text[k] != kPattern[k]) return false;
  }
  int64_t values[6];
  for (size_t k = 0; k < 6; ++k) {
    // Cannot throw: the pattern check has left two or four digits in each place.
    values[k] = std::stoll(text.substr(kFields[k].at, kFields[k].length));
    if (values[k] < kFields[k].least || values[k] > kFields[k].most) return false;
  }
  const int64_t days = DaysOfDate(values[0], values[1], values[2]);
  int64_t year = 0, month = 0, day = 0;
  DateOfDays(days, &year, &month, &day);
  // A day past the month's end comes back as day 1, 2 or 3 of the next month, so comparing the day
  // is enough: 2023-02-29 returns as March 1.
  if (day != values[2]) return false;  // the 31st of a month of 30 days, or the 29th of February of a common year
  *secondsSince1970 = days * kSecondsPerDay + values[3] * 3600 + values[4] * 60 + values[5];
  return true;
}

std::string EncodeManifest(const std::vector<ManifestEntry>& entries, const ManifestHeader& header) {
  std::string text = std::string(kManifestFirstLine) + "\n";
  // Both header fields go before the releases, because ParseHeaderLine refuses them after one.
  if (header.hasTarget) text += kTargetField + VersionText(header.target) + "\n";
  if (header.hasWrittenAt) text += kWrittenField + UtcTimeText(header.writtenAt) + "\n";
  text += std::string(kFieldLine) + "\n";
  for (size_t k = 0; k < entries.size(); ++k) {
    const ManifestEntry& entry = entries[k];
    // These checks vanish in a build with NDEBUG, so the caller has to keep the rules itself.
    assert((k == 0 || entries[k - 1].version < entry.version) && "a reader takes versions in rising order");
    assert(entry.sha256.size() == kDigestLength && entry.recordsSha256.size() == kDigestLength &&
           entry.fullPath.find(' ') == std::string::npos && "every field is one word");
    // An empty path writes "-" for both path and size, which ParseEntry reads back as an empty
    // path and size 0.
    const bool hasFullCopy = !entry.fullPath.empty();
    text += VersionText(entry.version) + ' ' + std::to_string(entry.records) + ' ' + std::to_string(entry.size) +
            ' ' + entry.sha256 + ' ' + entry.recordsSha256 + ' ' + (hasFullCopy ? entry.fullPath : kNoFullCopy) +
            ' ' + (hasFullCopy ? std::to_string(entry.fullSize) : kNoFullCopy) + '\n';
  }
  return text;
}

// On failure *entries keeps the releases read before the bad line, while *header is left as it
// was; use *entries on success alone.
Status DecodeManifest(const std::string& text, std::vector<ManifestEntry>* entries, ManifestHeader* header) {
  entries->clear();
  ManifestHeader fields;
  size_t lineNumber = 0;
  for (size_t start = 0; start < text.size();) {
    ++lineNumber;
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) return LineError(lineNumber, "no line end: the manifest is cut short");
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (lineNumber == 1) {
      if (line != kManifestFirstLine) return LineError(1, FirstLineProblem(line));
      continue;
    }
    // For an empty line, line[0] is the string's closing NUL, so a blank line goes on to
    // ParseEntry and is refused for its missing fields.
    if (line[0] == '#') {
      const std::string problem = ParseHeaderLine(line, !entries->empty(), &fields);
      if (!problem.empty()) return LineError(lineNumber, problem);
      continue;
    }
    ManifestEntry entry;
    const std::string problem = ParseEntry(line, &entry);
    if (!problem.empty()) return LineError(lineNumber, problem);
    if (!entries->empty() && entry.version <= entries->back().version) {
      return LineError(lineNumber, "VERSION is not above the one before");
    }
    entries->push_back(entry);
  }
  if (lineNumber == 0) return LineError(1, "missing: the manifest is empty");
  // Has to wait until all lines are read, since TARGET stands before the releases it may name.
  if (fields.hasTarget && std::none_of(entries->begin(), entries->end(), [&](const ManifestEntry& entry) {
        return entry.version == fields.target;
      })) {
    return Status::Corruption("", "TARGET " + VersionText(fields.target) + " names no release that the manifest lists");
  }
  if (header != nullptr) *header = fields;
  return Status::OK();
}

}  // namespace ranvik
