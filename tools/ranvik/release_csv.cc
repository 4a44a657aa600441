/*
 * Reads CSV text into the records of a database, and writes a record back as a CSV row.
 * RecordsFromCsv takes the rows in order, checks each against the record stored before it, and
 * closes the gaps between them and up to the version record with the fill location, or refuses
 * them. Texts are UTF-8 in the CSV and GBK in the records, and their length limit counts GBK
 * bytes. A failure names the line of its row where there is one.
 */
#include "tools/ranvik/release_csv.h"

#include "database/parse_ipv4.h"
#include "platform/charset.h"
#include "tools/ranvik/csv.h"
#include "tools/ranvik/ipv4_text.h"
#include "tools/ranvik/record_forms.h"
#include "tools/ranvik/version_record.h"

namespace ranvik_cli {
namespace {

using ranvik::Status;

Status ReadAddress(const std::string& field, const char* name, uint32_t* address) {
  // Checked first because ParseIPv4 returns a bare number, which leaves no room here to tell a bad
  // address from a good one.
  if (!ranvik::IsDottedIPv4(field)) {
    return Status::InvalidArgument("", "the " + std::string(name) + " \"" + field + "\" is no IPv4 address");
  }
  *address = ranvik::ParseIPv4(field.c_str());
  return Status::OK();
}

Status ReadText(const std::string& field, const char* name, std::string* gbk) {
  // Refused because texts are handed on elsewhere as NUL-terminated strings, where such a text
  // would end early.
  if (field.find('\0') != std::string::npos) {
    return Status::InvalidArgument("", "the " + std::string(name) + " text holds a NUL byte");
  }
  if (!platform::GbkFromUtf8(field, gbk).ok()) {
    return Status::InvalidArgument(
        "", "the " + std::string(name) + " text \"" + field + "\" is no UTF-8 or holds a character that GBK lacks");
  }
  return Status::OK();
}

// "country text is N", "area text is N" or "country and area texts are N":
// the part of a location that is too long, and its size.
std::string TooLongPart(size_t countrySize, size_t areaSize) {
  // Called only when the two sizes together exceed the limit. Were it 100, sizes 120 and 5 would
  // give "country text is 120", and 60 and 70, which fit singly, "country and area texts are 130".
  // When both are too long, the country is named.
  if (countrySize > ranvik::kMaxRecordTextBytes) return "country text is " + std::to_string(countrySize);
  if (areaSize > ranvik::kMaxRecordTextBytes) return "area text is " + std::to_string(areaSize);
  return "country and area texts are " + std::to_string(countrySize + areaSize);
}

// The GBK texts of one location, refused when no record could hold them.
Status ReadLocation(const std::string& countryField, const std::string& areaField, std::string* country,
                    std::string* area) {
  RANVIK_RETURN_IF_ERROR(ReadText(countryField, "country", country));
  RANVIK_RETURN_IF_ERROR(ReadText(areaField, "area", area));
  if (country->size() + area->size() <= ranvik::kMaxRecordTextBytes) return Status::OK();
  return Status::TooLarge("", "the " + TooLongPart(country->size(), area->size()) +
                                  " bytes long in GBK, too long for the format, where the texts of a record may hold " +
                                  std::to_string(ranvik::kMaxRecordTextBytes) + " bytes together");
}

// One row's record, checked against the record before it (null for the first).
Status ReadRecord(const CsvRow& row, const ranvik::BuildRecord* previous, ranvik::BuildRecord* record) {
  // An empty area still needs its field: a row that just leaves it out has three fields and is
  // refused.
  if (row.fields.size() != 4) {
    return Status::InvalidArgument(
        "", "expected 4 fields (start IP, end IP, country, area), found " + std::to_string(row.fields.size()));
  }
  RANVIK_RETURN_IF_ERROR(ReadAddress(row.fields[0], "start IP", &record->startIP));
  RANVIK_RETURN_IF_ERROR(ReadAddress(row.fields[1], "end IP", &record->endIP));
  if (record->startIP > record->endIP) {
    return Status::InvalidArgument("", "the start IP lies above the end IP");
  }
  if (previous != nullptr && record->startIP < previous->startIP) {
    return Status::InvalidArgument("",
                                   "the range lies before the range of the row above: rows must be in ascending order");
  }
  if (previous != nullptr && record->startIP <= previous->endIP) {
    return Status::InvalidArgument("", "the range overlaps the range of the row above");
  }
  // Testing the end is enough, since the start is not above it. This also keeps endIP + 1 from
  // overflowing in RecordsFromCsv.
  if (record->endIP >= kVersionRecordStart) {
    return Status::InvalidArgument(
        "", "the range reaches into 255.255.255.0-255.255.255.255, which holds the version record");
  }
  return ReadLocation(row.fields[2], row.fields[3], &record->country, &record->area);
}

// Fills the uncovered addresses first..last with the fill location, or
// refuses them, `position` saying where they lie.
Status CloseGap(uint32_t first, uint32_t last, const std::string& position, const GapFill* fill,
                std::vector<ranvik::BuildRecord>* records) {
  const std::string gap = DottedIPv4(first) + "-" + DottedIPv4(last);
  if (fill == nullptr) {
    return Status::InvalidArgument("", "a gap " + position + ": " + gap +
                                           " lie in no range, and a patch cannot carry a gap; close it in the CSV, "
                                           "or give --fill-gaps COUNTRY[,AREA]");
  }
  // One record covers the whole gap, however wide. The caller must then add its origin, to keep
  // the two lists in step.
  records->push_back({first, last, fill->country, fill->area});
  return Status::OK();
}

}  // namespace

Status ReadGapFill(const std::string& text, GapFill* fill) {
  std::vector<CsvRow> rows;
  const Status parsed = ParseCsv(text, &rows);
  // Parsed as CSV so that a quoted name may hold a comma: "Here, there",Somewhere gives two
  // fields.
  if (!parsed.ok() || rows.size() != 1 || rows[0].fields.size() > 2) {
    return Status::InvalidArgument("--fill-gaps", "expected COUNTRY[,AREA], found \"" + text + "\"");
  }
  const std::vector<std::string>& fields = rows[0].fields;
  // Without an area the fill gets an empty one. The fill texts obey the same rules as those of a
  // row.
  return ReadLocation(fields[0], fields.size() == 2 ? fields[1] : "", &fill->country, &fill->area)
      .Within("--fill-gaps");
}

// On success origins[i] tells where records[i] came from. On failure both may hold the rows before
// the bad one, so they are of use only after an OK.
Status RecordsFromCsv(const std::string& csv, const GapFill* fill, std::vector<ranvik::BuildRecord>* records,
                      std::vector<std::string>* origins) {
  std::vector<CsvRow> rows;
  RANVIK_RETURN_IF_ERROR(ParseCsv(csv, &rows));
  if (rows.empty()) {
    return Status::InvalidArgument("", "no rows, and a database needs at least one range besides the version record");
  }
  records->clear();
  origins->clear();
  for (const CsvRow& row : rows) {
    const std::string line = "line " + std::to_string(row.line);
    ranvik::BuildRecord record;
    // back() is the record of the row above, as a filled gap is stored before its row. The pointer
    // is used only during this call, before push_back can move the records.
    RANVIK_RETURN_IF_ERROR(ReadRecord(row, records->empty() ? nullptr : &records->back(), &record).Within(line));
    if (!records->empty() && record.startIP != records->back().endIP + 1) {
      RANVIK_RETURN_IF_ERROR(CloseGap(records->back().endIP + 1, record.startIP - 1,
                                      "between the range of the row above and this one", fill, records)
                                 .Within(line));
      origins->push_back("the gap filled above " + line);
    }
    records->push_back(std::move(record));
    origins->push_back(line);
  }
  if (records->back().endIP + 1 != kVersionRecordStart) {
    const std::string line = "line " + std::to_string(rows.back().line);
    RANVIK_RETURN_IF_ERROR(CloseGap(records->back().endIP + 1, kVersionRecordStart - 1,
                                    "between this range and the version record's range 255.255.255.0-255.255.255.255",
                                    fill, records)
                               .Within(line));
    origins->push_back("the gap filled below " + line);
  }
  return Status::OK();
}

Status AppendRecordRow(const ranvik::LocateResult& record, std::string* csv) {
  std::string country;
  std::string area;
  // Converted before anything is appended, so a record whose text is no GBK leaves `csv` as it
  // was.
  RANVIK_RETURN_IF_ERROR(Utf8Location(record, &country, &area));
  AppendCsvRow({DottedIPv4(record.startIP), DottedIPv4(record.endIP), country, area}, csv);
  return Status::OK();
}

}  // namespace ranvik_cli
