// ranvik info, lookup and dump: what a database holds.
#include <algorithm>
#include <string>
#include <vector>

#include "database/parse_ipv4.h"
#include "platform/status.h"
#include "tools/ranvik/commands.h"
#include "tools/ranvik/ipv4_text.h"
#include "tools/ranvik/json.h"
#include "tools/ranvik/listing_output.h"
#include "tools/ranvik/record_forms.h"
#include "tools/ranvik/release_csv.h"
#include "tools/ranvik/standard_streams.h"
#include "tools/ranvik/version_record.h"

namespace ranvik_cli {
namespace {

using ranvik::Status;

// Opens the database, then shows its facts as text or as one JSON object. The path is taken
// without a count test, so the positional list must not be empty here.
int RunInfo(const Arguments& arguments) {
  const std::string& path = arguments.positional[0];
  std::unique_ptr<ranvik::RanvikReader> reader;
  const Status opened = OpenDatabase(path, &reader);
  // With --json a refused file still gives an object on standard output, so that a program reading
  // it gets an answer it can parse. The run then goes on to the plain failure report below, which
  // sets the exit status for both forms.
  if (!opened.ok() && arguments.Flag("--json")) {
    JsonWriter refusal;
    refusal.BeginObject().Key("valid").Bool(false).Key("message").String(opened.message()).EndObject();
    if (!WriteStandardOutput(refusal.text() + "\n")) return kFailure;
  }
  if (!opened.ok()) return ReportFailure(opened.message());
  const ranvik::DatabaseInfo& info = reader->GetInfo();
  // Records are numbered from 1 and the version record is the last, so the record count is also
  // its number.
  const ranvik::LocateResult last = reader->GetRecord(info.recordCount);
  const char* form = DateFormName(last.area, info.version);
  if (!arguments.Flag("--json")) {
    return WriteStandardOutput(
               "valid:          yes\n"
               "records:        " +
               std::to_string(info.recordCount) +
               " (the version record included)\n"
               "version:        " +
               std::to_string(info.version) + "\ndate:           " + VersionDateText(info.version) + " (" + form +
               " form)\nversion record: " + RecordLine(last) + "\n")
               ? 0
               : kFailure;
  }
  JsonWriter json;
  json.BeginObject()
      .Key("valid")
      .Bool(true)
      .Key("records")
      .Number(info.recordCount)
      .Key("version")
      .Number(info.version)
      .Key("date")
      .String(VersionDateText(info.version))
      .Key("date_form")
      .String(form)
      .Key("version_record");
  // Putting the texts into JSON can fail. Nothing has been written by then, as the object goes out
  // in one piece at the end, so a failure leaves no half object on standard output.
  const Status record = AppendRecordJson(last, &json);
  if (!record.ok()) return ReportFailure(record.Within(InputName(path)).message());
  json.EndObject();
  return WriteStandardOutput(json.text() + "\n") ? 0 : kFailure;
}

// Where an address lies against the range of the record that the format
// returns for it. The format gives the first record for an address below
// every range, and for one in a gap the record before the gap.
enum Placement { kInside, kBelowFirstRange, kInGap, kAboveLastRange };

struct PlacementNames {
  const char* text;  // the note of a lookup line
  const char* json;  // the value of "outside"
};
// Indexed by Placement, so the entries must keep the order of that enum. The empty entry of
// kInside only holds its place: AddressLookup tests for kInside before it reads a name.
const PlacementNames kPlacementNames[] = {
    {"", ""},
    {"outside the range: below the first range", "below_first_range"},
    {"outside the range: in a gap after it", "in_gap"},
    {"outside the range: above the last range", "above_last_range"},
};

// Takes the record that the lookup gave, not a list to search. With records 10 to 19 and 30 to 39,
// and so lastStart 30: address 5 gets the first record and 5 < 10 puts it below; 25 gets the first
// record, lies past 19, and 10 is not 30, so it is in a gap; 45 gets the second record, lies past
// 39, and the starts agree, so it is above the last range.
Placement PlacementOf(uint32_t address, const ranvik::LocateResult& record, uint32_t lastStart) {
  if (address < record.startIP) return kBelowFirstRange;
  if (address <= record.endIP) return kInside;
  return record.startIP == lastStart ? kAboveLastRange : kInGap;
}

// Looks addresses up in one database, each into one line of output: text,
// or one JSON object a line.
class AddressLookup {
 public:
  // The start of the last record is read once here, since PlacementOf needs it for each address.
  // That last record is the version record, so its range counts as the last range.
  AddressLookup(const ranvik::RanvikReader& reader, bool json)
      : reader_(reader), json_(json), lastStart_(reader.GetRecord(reader.GetInfo().recordCount).startIP) {}

  // A failure for a text that is no address, or one that JSON cannot carry.
  Status Line(const std::string& address, std::string* line) {
    // The parse returns a bare number and has no way to refuse a text, so the form is checked
    // first.
    if (!ranvik::IsDottedIPv4(address)) return Status::InvalidArgument("", "\"" + address + "\" is no IPv4 address");
    const uint32_t value = ranvik::ParseIPv4(address.c_str());
    const ranvik::LocateResult record = reader_.Locate(value);
    const Placement placement = PlacementOf(value, record, lastStart_);
    if (!json_) {
      *line = address + "\t" + RecordLine(record);
      if (placement != kInside) *line += std::string("\t") + kPlacementNames[placement].text;
      *line += "\n";
      return Status::OK();
    }
    // The object is built aside and *line is set only when it is complete; a text that fails to
    // convert leaves *line as it was.
    JsonWriter json;
    json.BeginObject().Key("address").String(address).Key("record");
    RANVIK_RETURN_IF_ERROR(AppendRecordJson(record, &json));
    json.Key("outside");
    if (placement == kInside) {
      json.Null();
    } else {
      json.String(kPlacementNames[placement].json);
    }
    *line = json.EndObject().text() + "\n";
    return Status::OK();
  }

 private:
  // Not owned: the reader must outlive the lookup, as it does in RunLookup, where it is declared
  // first.
  const ranvik::RanvikReader& reader_;
  const bool json_;
  const uint32_t lastStart_;
};

std::string Trimmed(const std::string& text) {
  const char* const kBlanks = " \t\r";
  const size_t first = text.find_first_not_of(kBlanks);
  return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(kBlanks) + 1 - first);
}

// Settles where the addresses come from, opens the database, then shows the addresses in the order
// given, with those of standard input in the place of the "-". A bad address is reported and the
// run goes on; failed output stops it.
int RunLookup(const Arguments& arguments) {
  const std::string& path = arguments.positional[0];
  // The addresses: those of the command line, where "-" stands for those of
  // standard input, which are all when there are none.
  std::vector<std::string> addresses(arguments.positional.begin() + 1, arguments.positional.end());
  if (addresses.empty()) addresses.push_back("-");
  // Standard input can be read through only once, so it may serve one purpose: a single "-" among
  // the addresses, or the database. Both tests come before the database is opened, so a wrong
  // command line consumes no input.
  const auto fromInput = std::count_if(addresses.begin(), addresses.end(), IsStandardStream);
  if (fromInput > 1) return ReportUsageError(*arguments.command, "only one - can read the addresses");
  if (fromInput != 0 && IsStandardStream(path)) {
    return ReportUsageError(*arguments.command,
                            "standard input cannot hold both the database and the addresses");
  }
  std::unique_ptr<ranvik::RanvikReader> reader;
  const Status opened = OpenDatabase(path, &reader);
  if (!opened.ok()) return ReportFailure(opened.message());
  AddressLookup lookup(*reader, arguments.Flag("--json"));
  // Cleared by a text that gives no line and by a failure to read standard input. Neither ends the
  // run, but the exit status tells of them at the end.
  bool allFound = true;
  // Shows one address; false when the output fails, which ends the run.
  const auto show = [&](const std::string& address, const std::string& where) {
    std::string line;
    const Status found = lookup.Line(address, &line);
    if (found.ok()) return WriteStandardOutput(line, false);
    ReportFailure(where + found.message());
    allFound = false;
    return true;
  };
  // Shows the addresses of standard input, one a line.
  const auto showInput = [&] {
    std::string line;
    bool got = false;
    Status read;
    // The loop ends on a failed read or when no line was got; the status kept in `read` tells the
    // two apart afterwards. The number goes up for blank lines as well, so a reported line number
    // is that of the input itself.
    for (size_t number = 1; (read = ReadStandardInputLine(&line, &got)).ok() && got; ++number) {
      const std::string address = Trimmed(line);
      if (!address.empty() && !show(address, "standard input: line " + std::to_string(number) + ": ")) {
        return false;
      }
    }
    if (!read.ok()) {
      ReportFailure(read.message());
      allFound = false;
    }
    return true;
  };
  for (const std::string& address : addresses) {
    if (!(IsStandardStream(address) ? showInput() : show(address, ""))) return kFailure;
  }
  // The write comes first in the condition, so it is made, and its failure counted, even when an
  // address has already failed.
  return WriteStandardOutput("") && allFound ? 0 : kFailure;
}

// Every text is checked before the first row, so that a failure leaves no
// rows behind; the rows are then written as they are made.
int RunDump(const Arguments& arguments) {
  std::unique_ptr<ranvik::RanvikReader> reader;
  const Status opened = OpenDatabase(arguments.positional[0], &reader);
  if (!opened.ok()) return ReportFailure(opened.message());
  const uint32_t count = reader->GetInfo().recordCount;
  const auto where = [](uint32_t k) { return "record " + std::to_string(k); };
  Utf8TextCheck check;
  // Stops before the record numbered `count`, which is the version record and no part of the
  // listing. The second loop must cover the same numbers, or rows would be written whose texts
  // were not checked.
  for (uint32_t k = 1; k < count; ++k) {
    const ranvik::LocateResult record = reader->GetRecord(k);
    const Status checked = check.Check(record.country, record.area);
    if (!checked.ok()) {
      return ReportFailure(
          checked.Within("the range " + RangeText(record.startIP, record.endIP)).Within(where(k)).message());
    }
  }
  ListingOutput out;
  std::string row;
  for (uint32_t k = 1; k < count; ++k) {
    // The row is appended to, so the reused buffer has to be emptied for each record.
    row.clear();
    const Status made = AppendRecordRow(reader->GetRecord(k), &row);
    if (!made.ok()) return ReportFailure(made.Within(where(k)).message());
    // A failed write only ends the loop; the exit status comes from Finish, which is called either
    // way.
    if (!out.Write(row)) break;
  }
  return out.Finish() ? 0 : kFailure;
}

}  // namespace

// The option has to be spelled here as RunInfo asks for it in Flag.
const Command kInfoCommand = {
    "info",
    "DB [--json]",
    "validity, record count, version number and date of a database",
    "Exit status 1, with the reason on standard error, when the file is no valid\n"
    "database or one so damaged that its index does not lie inside the file.\n"
    "--json prints one JSON object, texts in UTF-8, with \"valid\" true, or false\n"
    "and the reason in \"message\".\n",
    {},
    {"--json"},
    1,
    1,
    1,
    RunInfo,
};

// kAnyCount leaves the number of addresses open; RunLookup itself handles the case of none by
// reading standard input.
const Command kLookupCommand = {
    "lookup",
    "DB [IP... | -] [--json]",
    "the record that the database gives for each address",
    "Prints, for each dotted address, the range and the country and area texts\n"
    "of the record that the reader's address lookup gives, and a note when the\n"
    "address lies outside that range: below the first range, in a gap after it,\n"
    "or above the last range. The addresses of standard input, one a line, are\n"
    "read where an address is -, and when the command line gives none. --json prints one JSON object a line, texts\n"
    "in UTF-8, with \"outside\" null or below_first_range, in_gap, above_last_range.\n"
    "A text that is no address is reported and the others are still looked up;\n"
    "the exit status is then 1.\n",
    {},
    {"--json"},
    1,
    kAnyCount,
    1,
    RunLookup,
};

// Takes no options, since CSV is the one form of the listing. The version record is left out,
// which is why a rebuild needs the date and its form from `ranvik info`.
const Command kDumpCommand = {
    "dump",
    "DB",
    "every record as CSV, in the form that build reads",
    "Prints every record but the version record as a CSV row of start IP, end IP,\n"
    "country and area, texts in UTF-8: `ranvik build` of the output, with the date\n"
    "and date form that `ranvik info` shows, gives back a database that build made.\n",
    {},
    {},
    1,
    1,
    1,
    RunDump,
};

}  // namespace ranvik_cli
