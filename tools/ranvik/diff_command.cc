// ranvik diff: what changed between two releases, address by address.
#include <string>
#include <vector>

#include "platform/status.h"
#include "client/apply_patch.h"
#include "tools/ranvik/commands.h"
#include "tools/ranvik/csv.h"
#include "tools/ranvik/ipv4_text.h"
#include "tools/ranvik/json.h"
#include "tools/ranvik/listing_output.h"
#include "tools/ranvik/record_forms.h"
#include "tools/ranvik/release_diff.h"
#include "tools/ranvik/standard_streams.h"
#include "tools/ranvik/terminal_text.h"

namespace ranvik_cli {
namespace {

using ranvik::Status;

// Indexed by the kind of a difference, so the order must be that of kInserted, kDeleted and
// kChanged.
const char* const kChangeNames[] = {"inserted", "deleted", "changed"};

// The location records of a release: all but the version record, their texts
// where the reader keeps them.
std::vector<ranvik::LocateResult> LocationRecords(const ranvik::RanvikReader& reader) {
  // The version record is the last one, so dropping the end of the list leaves the locations. The
  // texts are not copied, so the reader must outlive the list; the test for an empty list is there
  // because pop_back on one is undefined.
  std::vector<ranvik::LocateResult> records = ranvik::RecordList(reader);
  if (!records.empty()) records.pop_back();
  return records;
}

// The two releases, and the differences from one to the other.
struct ReleaseDiff {
  std::string olderPath;
  std::string newerPath;
  std::vector<RangeDifference> differences;

  // Where a text of side 0 (OLD) or 1 (NEW) lies, for a failure to read it.
  std::string Origin(int side, const ranvik::LocateResult& record) const {
    return InputName(side == 0 ? olderPath : newerPath) + ": the range " + RangeText(record.startIP, record.endIP);
  }
};

// The record of side 0 (OLD) or 1 (NEW) of a difference, or null.
const ranvik::LocateResult* SideOf(const RangeDifference& difference, int side) {
  // Null stands for a side that gives the range no location, so callers test the result before
  // they use it.
  return side == 0 ? difference.older : difference.newer;
}

// Indexed by side, 0 for OLD and 1 for NEW, as in SideOf and Origin.
const char* const kSideKeys[] = {"old", "new"};

// Builds a closing line that starts with # like the heading, such as "# inserted 2 ranges (300
// addresses), deleted 0 ranges (0 addresses), changed 1 ranges (5 addresses)". The separator
// depends on kInserted coming first in the loop.
std::string CountsText(const DifferenceCounts& counts) {
  std::string text = "#";
  for (int kind : {kInserted, kDeleted, kChanged}) {
    text += std::string(kind == kInserted ? " " : ", ") + kChangeNames[kind] + " " +
            std::to_string(counts.ranges[kind]) + " ranges (" + std::to_string(counts.addresses[kind]) + " addresses)";
  }
  return text + "\n";
}

// The forms in UTF-8 check every text before they write a line.
Status CheckUtf8Texts(const ReleaseDiff& diff) {
  // Runs over the same differences and sides as the writers do, so a text that cannot be converted
  // is found while the output is still empty.
  Utf8TextCheck check;
  for (const RangeDifference& d : diff.differences) {
    for (int side = 0; side < 2; ++side) {
      const ranvik::LocateResult* record = SideOf(d, side);
      if (record == nullptr) continue;
      RANVIK_RETURN_IF_ERROR(check.Check(record->country, record->area).Within(diff.Origin(side, *record)));
    }
  }
  return Status::OK();
}

// Returns no status: a failed write just ends the listing, and RunDiff learns of it from Finish.
void WriteDiffText(const ReleaseDiff& diff, ListingOutput* out) {
  if (!out->Write("# kind\trange\told country\told area\tnew country\tnew area\n")) return;
  for (const RangeDifference& d : diff.differences) {
    std::string line = std::string(kChangeNames[d.kind]) + "\t" + RangeText(d.start, d.end);
    for (int side = 0; side < 2; ++side) {
      const ranvik::LocateResult* record = SideOf(d, side);
      // Two dashes, one for the country and one for the area, keep the later columns under their
      // headings.
      line += "\t" + (record == nullptr ? std::string("-\t-") : ShownLocation(*record));
    }
    if (!out->Write(line + "\n")) return;
  }
  out->Write(CountsText(CountDifferences(diff.differences)));
}

// The status tells only of texts that fail to convert. A failed write returns OK here, because
// RunDiff gets that failure from Finish and would otherwise have two sources for it.
Status WriteDiffCsv(const ReleaseDiff& diff, ListingOutput* out) {
  std::string row;
  AppendCsvRow({"kind", "start IP", "end IP", "old country", "old area", "new country", "new area"}, &row);
  if (!out->Write(row)) return Status::OK();
  for (const RangeDifference& d : diff.differences) {
    std::vector<std::string> fields = {kChangeNames[d.kind], DottedIPv4(d.start), DottedIPv4(d.end)};
    for (int side = 0; side < 2; ++side) {
      const ranvik::LocateResult* record = SideOf(d, side);
      // A side without a record leaves both texts empty, so each row has the seven fields of the
      // heading. The kind in the first field tells a missing side from one whose texts are empty.
      std::string country;
      std::string area;
      if (record != nullptr) {
        RANVIK_RETURN_IF_ERROR(
            Utf8Texts(record->country, record->area, &country, &area).Within(diff.Origin(side, *record)));
      }
      fields.push_back(country);
      fields.push_back(area);
    }
    row.clear();
    AppendCsvRow(fields, &row);
    if (!out->Write(row)) return Status::OK();
  }
  return Status::OK();
}

Status WriteDiffJson(const ReleaseDiff& diff, ListingOutput* out) {
  // The counts stand before the ranges in the object, so they are worked out in a pass of their
  // own before the first range is written.
  const DifferenceCounts counts = CountDifferences(diff.differences);
  JsonWriter json;
  json.BeginObject().Key("counts").BeginObject();
  for (int kind : {kInserted, kDeleted, kChanged}) {
    json.Key(kChangeNames[kind])
        .BeginObject()
        .Key("ranges")
        .Number(counts.ranges[kind])
        .Key("addresses")
        .Number(counts.addresses[kind])
        .EndObject();
  }
  json.EndObject().Key("ranges").BeginArray();
  for (const RangeDifference& d : diff.differences) {
    json.BeginObject()
        .Key("kind")
        .String(kChangeNames[d.kind])
        .Key("start")
        .String(DottedIPv4(d.start))
        .Key("end")
        .String(DottedIPv4(d.end));
    for (int side = 0; side < 2; ++side) {
      const ranvik::LocateResult* record = SideOf(d, side);
      json.Key(kSideKeys[side]);
      if (record == nullptr) {
        json.Null();
        continue;
      }
      json.BeginObject();
      RANVIK_RETURN_IF_ERROR(
          AppendLocationFields(record->country, record->area, &json).Within(diff.Origin(side, *record)));
      json.EndObject();
    }
    json.EndObject();
    // The text made so far is handed over after each range, while the array stays open in the
    // writer, so the writer holds about one range at a time instead of the whole object.
    if (!out->Write(json.TakeText())) return Status::OK();
  }
  json.EndArray().EndObject();
  out->Write(json.TakeText() + "\n");
  return Status::OK();
}

// The exit statuses of --exit-code, as diff(1) has them.
constexpr int kReleasesDiffer = 1;
// Differs from kReleasesDiffer so that a script can tell a failed comparison from releases that
// differ.
constexpr int kTrouble = 2;

// Checks the options, opens both databases, computes the differences once, and passes them to the
// writer of the chosen form. With --quiet no writer runs and only the exit status speaks.
int RunDiff(const Arguments& arguments) {
  const bool csv = arguments.Flag("--csv");
  const bool json = arguments.Flag("--json");
  const bool quiet = arguments.Flag("--quiet");
  if (csv && json) return ReportUsageError(*arguments.command, "--csv and --json exclude each other");
  if (quiet && (csv || json)) return ReportUsageError(*arguments.command, "-q (--quiet) prints nothing to format");
  // With the exit status telling whether the releases differ, a failure needs one of its own.
  const bool statusTells = quiet || arguments.Flag("--exit-code");
  const int failure = statusTells ? kTrouble : kFailure;
  ReleaseDiff diff{arguments.positional[0], arguments.positional[1], {}};
  std::unique_ptr<ranvik::RanvikReader> older;
  std::unique_ptr<ranvik::RanvikReader> newer;
  Status opened = OpenDatabase(diff.olderPath, &older);
  // NEW is opened only when OLD could be, so one message is reported, for the first file that
  // fails.
  if (opened.ok()) opened = OpenDatabase(diff.newerPath, &newer);
  if (!opened.ok()) {
    ReportFailure(opened.message());
    return failure;
  }
  // The differences refer to records by pointer, and the records to texts that the readers keep.
  // Lists and readers therefore stay in variables of this function until the output is done;
  // passing temporaries to DiffReleases would leave those pointers dangling.
  const std::vector<ranvik::LocateResult> olderRecords = LocationRecords(*older);
  const std::vector<ranvik::LocateResult> newerRecords = LocationRecords(*newer);
  diff.differences = DiffReleases(olderRecords, newerRecords);
  ListingOutput out;
  // Only CSV and JSON need texts that convert to UTF-8; the plain and the quiet form skip the
  // check, so such a text does not make them fail here.
  Status written = csv || json ? CheckUtf8Texts(diff) : Status::OK();
  if (written.ok() && csv) {
    written = WriteDiffCsv(diff, &out);
  } else if (written.ok() && json) {
    written = WriteDiffJson(diff, &out);
  } else if (written.ok() && !quiet) {
    WriteDiffText(diff, &out);
  }
  if (!written.ok()) {
    ReportFailure(written.message());
    return failure;
  }
  // Output comes before the verdict: when it fails, the status is that of a failure even if the
  // releases differ.
  if (!out.Finish()) return failure;
  // Without --exit-code or --quiet, differing releases still give 0, as the listing itself was
  // made.
  return statusTells && !diff.differences.empty() ? kReleasesDiffer : 0;
}

}  // namespace

// The options must be spelled as RunDiff asks for them; it tests the combinations that exclude
// each other itself.
const Command kDiffCommand = {
    "diff",
    "OLD NEW [--csv | --json] [--exit-code] [-q]",
    "the ranges inserted, deleted and changed from one release to the next",
    "Compares the locations that the two databases give each address, the version\n"
    "records left out: a range is inserted where only NEW gives its addresses a\n"
    "location, deleted where only OLD does, and changed where the two locations\n"
    "differ. Neighbouring addresses that differ in the same way make one range,\n"
    "however the releases cut them into records. Each range is shown with its old\n"
    "and new country and area (- where there is none), then the counts of ranges\n"
    "and addresses of each kind. --csv prints the ranges as CSV rows, --json as\n"
    "one JSON object with the counts; texts are in UTF-8 in both.\n"
    "--exit-code exits, as diff(1), with 1 when the releases differ and 0 when\n"
    "they do not, and with 2 when the comparison fails; -q (--quiet) prints\n"
    "nothing and exits so.\n",
    {},
    {"--csv", "--json", "--exit-code", "--quiet"},
    2,
    2,
    2,
    RunDiff,
};

}  // namespace ranvik_cli
