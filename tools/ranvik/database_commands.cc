// ranvik info, lookup and dump: what a database holds.
#include <string>

#include "platform/charset.h"
#include "platform/utf.h"
#include "tools/ranvik/commands.h"
#include "tools/ranvik/ipv4_text.h"
#include "tools/ranvik/release_csv.h"
#include "tools/ranvik/version_record.h"

namespace ranvik_cli {
namespace {

// "start-end  country  area" of one record, texts in the terminal's set.
ranvik::Status RecordLine(const ranvik::LocateResult& record, std::string* line) {
  std::string country;
  std::string area;
  RANVIK_RETURN_IF_ERROR(platform::TerminalTextFromGbk(record.country, &country));
  RANVIK_RETURN_IF_ERROR(platform::TerminalTextFromGbk(record.area, &area));
  *line = DottedIPv4(record.startIP) + "-" + DottedIPv4(record.endIP) + "\t" + country + "\t" + area;
  return ranvik::Status::OK();
}

int RunInfo(const Arguments& arguments) {
  const std::string& path = arguments.positional[0];
  ranvik::RanvikReader reader(platform::Utf16FromUtf8(path).c_str());
  if (!reader.IsValid()) {
    WriteStandardOutput("valid:          no\n");
    return kFailure;
  }
  // The rules pass it, but the programs refuse its records.
  const ranvik::Status whole = reader.CheckIndexInFile();
  if (!whole.ok()) {
    WriteStandardOutput("valid:          no (damaged: " + whole.message() + ")\n");
    return kFailure;
  }
  const ranvik::DatabaseInfo& info = reader.GetInfo();
  const ranvik::LocateResult* last = reader.GetRecord(info.recordCount);
  std::string lastLine;
  const ranvik::Status shown = RecordLine(*last, &lastLine);
  if (!shown.ok()) return ReportFailure(shown.message());
  const std::string text =
      "valid:          yes\n"
      "records:        " +
      std::to_string(info.recordCount) +
      " (the version record included)\n"
      "version:        " +
      std::to_string(info.version) +
      "\n"
      "date:           " +
      VersionDateText(info.version) + " (" + DateFormName(last->area, info.version) +
      " form)\n"
      "version record: " +
      lastLine + "\n";
  return WriteStandardOutput(text) ? 0 : kFailure;
}

int RunLookup(const Arguments& arguments) {
  std::string error;
  const auto reader = OpenDatabase(arguments.positional[0], &error);
  if (reader == nullptr) return ReportFailure(error);
  std::string text;
  for (size_t i = 1; i < arguments.positional.size(); ++i) {
    const std::string& address = arguments.positional[i];
    if (!IsDottedIPv4(address)) return ReportFailure("\"" + address + "\" is no IPv4 address");
    std::string line;
    const ranvik::Status shown = RecordLine(*reader->Locate(address.c_str()), &line);
    if (!shown.ok()) return ReportFailure(shown.message());
    text += address + "\t" + line + "\n";
  }
  return WriteStandardOutput(text) ? 0 : kFailure;
}

int RunDump(const Arguments& arguments) {
  std::string error;
  const auto reader = OpenDatabase(arguments.positional[0], &error);
  if (reader == nullptr) return ReportFailure(error);
  std::string csv;
  const uint32_t count = reader->GetInfo().recordCount;
  for (uint32_t k = 1; k < count; ++k) {
    const ranvik::Status row = AppendRecordRow(*reader->GetRecord(k), &csv);
    if (!row.ok()) return ReportFailure(row.Within("record " + std::to_string(k)).message());
  }
  return WriteStandardOutput(csv) ? 0 : kFailure;
}

}  // namespace

const Command kInfoCommand = {
    "info",
    "DB",
    "validity, record count, version number and date of a database",
    "Exit status 1 when the file is no valid database, or one so damaged that\n"
    "its index does not lie inside the file.\n",
    {},
    1,
    1,
    RunInfo,
};

const Command kLookupCommand = {
    "lookup",
    "DB IP...",
    "the record that the database gives for each address",
    "Prints, for each dotted address, the range and the country and area texts\n"
    "of the record that the reader's address lookup gives.\n",
    {},
    2,
    kAnyCount,
    RunLookup,
};

const Command kDumpCommand = {
    "dump",
    "DB",
    "every record as CSV, in the form that build reads",
    "Prints every record but the version record as a CSV row of start IP, end IP,\n"
    "country and area, texts in UTF-8: `ranvik build` of the output, with the date\n"
    "and date form that `ranvik info` shows, gives back a database that build made.\n",
    {},
    1,
    1,
    RunDump,
};

}  // namespace ranvik_cli
