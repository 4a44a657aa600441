#include "tools/ranvik/release_csv.h"

#include "database/parse_ipv4.h"
#include "tools/ranvik/csv.h"
#include "tools/ranvik/gbk_text.h"
#include "tools/ranvik/ipv4_text.h"
#include "tools/ranvik/version_record.h"

namespace ranvik_cli {
namespace {

bool ReadAddress(const std::string& field, const char* name, uint32_t* address, std::string* reason) {
  if (!ranvik::IsDottedIPv4(field)) {
    *reason = "the " + std::string(name) + " \"" + field + "\" is no IPv4 address";
    return false;
  }
  *address = ranvik::ParseIPv4(field.c_str());
  return true;
}

bool ReadText(const std::string& field, const char* name, std::string* gbk, std::string* reason) {
  if (field.find('\0') != std::string::npos) {
    *reason = "the " + std::string(name) + " text holds a NUL byte";
    return false;
  }
  if (!GbkFromUtf8(field, gbk)) {
    *reason = "the " + std::string(name) + " text \"" + field + "\" is no UTF-8 or holds a character that GBK lacks";
    return false;
  }
  return true;
}

// One row's record, checked against the record before it (null for the first).
bool ReadRecord(const CsvRow& row, const ranvik::BuildRecord* previous, ranvik::BuildRecord* record,
                std::string* reason) {
  if (row.fields.size() != 4) {
    *reason = "expected 4 fields (start IP, end IP, country, area), found " + std::to_string(row.fields.size());
    return false;
  }
  if (!ReadAddress(row.fields[0], "start IP", &record->startIP, reason) ||
      !ReadAddress(row.fields[1], "end IP", &record->endIP, reason)) {
    return false;
  }
  if (record->startIP > record->endIP) {
    *reason = "the start IP lies above the end IP";
  } else if (previous != nullptr && record->startIP < previous->startIP) {
    *reason = "the range lies before the range of the row above: rows must be in ascending order";
  } else if (previous != nullptr && record->startIP <= previous->endIP) {
    *reason = "the range overlaps the range of the row above";
  } else if (record->endIP >= kVersionRecordStart) {
    *reason = "the range reaches into 255.255.255.0-255.255.255.255, which holds the version record";
  } else {
    return ReadText(row.fields[2], "country", &record->country, reason) &&
           ReadText(row.fields[3], "area", &record->area, reason);
  }
  return false;
}

}  // namespace

bool RecordsFromCsv(const std::string& csv, std::vector<ranvik::BuildRecord>* records, std::vector<size_t>* lines,
                    std::string* error) {
  std::vector<CsvRow> rows;
  if (!ParseCsv(csv, &rows, error)) return false;
  records->clear();
  lines->clear();
  for (const CsvRow& row : rows) {
    ranvik::BuildRecord record;
    std::string reason;
    if (!ReadRecord(row, records->empty() ? nullptr : &records->back(), &record, &reason)) {
      *error = "line " + std::to_string(row.line) + ": " + reason;
      return false;
    }
    records->push_back(std::move(record));
    lines->push_back(row.line);
  }
  return true;
}

bool AppendRecordRow(const ranvik::LocateResult& record, std::string* csv, std::string* error) {
  std::string country;
  std::string area;
  if (!Utf8FromGbk(record.country, &country) || !Utf8FromGbk(record.area, &area)) {
    *error = "a text of the range " + DottedIPv4(record.startIP) + "-" + DottedIPv4(record.endIP) + " is no GBK";
    return false;
  }
  AppendCsvRow({DottedIPv4(record.startIP), DottedIPv4(record.endIP), country, area}, csv);
  return true;
}

}  // namespace ranvik_cli
