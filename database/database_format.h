// The layout of a Ranvik database file, as far as the reader and the builder
// use it, and the rule by which a version record's area text carries the
// release date. Both sides take every constant from here.
//
// The file: an 8-byte header (first and last index offset), records and texts
// reached by 24-bit offsets, and an index of 7-byte entries (start IP, record
// offset) that ends the file. A record is its end IP and then its location: a
// full redirect (0x01 and a 24-bit offset) to a country and an area field, or
// the two fields in place. A field is a text redirect (0x02 and a 24-bit
// offset) or a NUL-terminated GBK text. All numbers are little-endian.
//
// Constants and pure functions only; safe from any thread.
#ifndef RANVIK_DATABASE_DATABASE_FORMAT_H_
#define RANVIK_DATABASE_DATABASE_FORMAT_H_

#include <cstdint>
#include <string>

namespace ranvik {

constexpr uint32_t kDatabaseHeaderSize = 8;  // a file must be longer than its header
constexpr uint32_t kIndexEntrySize = 7;      // start IP (4 bytes), record offset (3 bytes)
constexpr uint8_t kFullRedirect = 0x01;      // in a location: both fields lie at the offset that follows
constexpr uint8_t kTextRedirect = 0x02;      // in a field: the text lies at the offset that follows
constexpr uint32_t kRedirectSize = 4;        // the marker byte and its 24-bit offset
// Records and redirect targets are reached by 24-bit offsets, so each must
// start within the file's first 16 MiB.
constexpr uint32_t kOffsetLimit = 1u << 24;
// The largest database, 128 MiB, for every program and the client library:
// records and texts lie within the first 16 MiB, and the index has at most
// one 7-byte entry per record offset there, so 16 MiB + 7 * 16 MiB holds
// every database whose entries lead to records of their own. A larger file
// is no database, so that no program holds more than this for one.
constexpr uint64_t kMaxDatabaseSize = uint64_t{8} << 24;

// The written date "2026年12月20日": the GBK characters after year, month and day.
constexpr char kYearCharacter[] = "\xC4\xEA";
constexpr char kMonthCharacter[] = "\xD4\xC2";
constexpr char kDayCharacter[] = "\xC8\xD5";

// The two forms in which a version record's area text begins with its date.
enum class DateForm {
  kWritten,  // "%d年%d月%d日"
  kCompact,  // "%4d%2d%2d"
};

// The date text that a version record's area begins with: "2026年12月20日"
// (GBK) or "20261220".
std::string DateText(int year, int month, int day, DateForm form);

// The date text whose date gives `version`: year version / 10000, month
// version / 100 % 100 and day version % 100.
std::string DateTextOfVersion(uint32_t version, DateForm form);

// The version number that an area text's date gives: year * 10000 +
// month * 100 + day, modulo 2^32. The written form is tried first, then the
// compact one, each with the scanning rules of sscanf: white space before each
// number is skipped and whatever follows the third number is ignored. Numbers
// are not range-checked; they wrap modulo 2^32 instead of overflowing. No
// readable date gives 0.
uint32_t VersionFromDateText(const char* areaText);

}  // namespace ranvik

#endif  // RANVIK_DATABASE_DATABASE_FORMAT_H_
