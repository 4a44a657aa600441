// ranvik info, lookup and dump: what a database holds.
#include <string>

#include "database/parse_ipv4.h"
#include "platform/utf.h"
#include "tools/ranvik/commands.h"
#include "tools/ranvik/gbk_text.h"
#include "tools/ranvik/ipv4_text.h"
#include "tools/ranvik/release_csv.h"
#include "tools/ranvik/version_record.h"

namespace ranvik_cli {
namespace {

// "start-end  country  area" of one record, texts in the terminal's set.
std::string RecordLine(const ranvik::LocateResult& record) {
  return DottedIPv4(record.startIP) + "-" + DottedIPv4(record.endIP) + "\t" + ShownFromGbk(record.country) + "\t" +
         ShownFromGbk(record.area);
}

int RunInfo(const Arguments& arguments) {
  const std::string& path = arguments.positional[0];
  ranvik::RanvikReader reader(platform::Utf16FromUtf8(path).c_str());
  if (!reader.IsValid()) {
    WriteStandardOutput("valid:          no\n");
    return kFailure;
  }
  const ranvik::DatabaseInfo& info = reader.GetInfo();
  const ranvik::LocateResult* last = reader.GetRecord(info.recordCount);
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
      RecordLine(*last) + "\n";
  return WriteStandardOutput(text) ? 0 : kFailure;
}

int RunLookup(const Arguments& arguments) {
  std::string error;
  const auto reader = OpenDatabase(arguments.positional[0], &error);
  if (reader == nullptr) return Fail(error);
  std::string text;
  for (size_t i = 1; i < arguments.positional.size(); ++i) {
    const std::string& address = arguments.positional[i];
    if (!ranvik::IsDottedIPv4(address)) return Fail("\"" + address + "\" is no IPv4 address");
    text += address + "\t" + RecordLine(*reader->Locate(address.c_str())) + "\n";
  }
  return WriteStandardOutput(text) ? 0 : kFailure;
}

int RunDump(const Arguments& arguments) {
  std::string error;
  const auto reader = OpenDatabase(arguments.positional[0], &error);
  if (reader == nullptr) return Fail(error);
  std::string csv;
  const uint32_t count = reader->GetInfo().recordCount;
  for (uint32_t k = 1; k < count; ++k) {
    if (!AppendRecordRow(*reader->GetRecord(k), &csv, &error))
      return Fail("record " + std::to_string(k) + ": " + error);
  }
  return WriteStandardOutput(csv) ? 0 : kFailure;
}

}  // namespace

const Command kInfoCommand = {
    "info",
    "DB",
    "validity, record count, version number and date of a database",
    "Exit status 1 when the file is no valid database.\n",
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
