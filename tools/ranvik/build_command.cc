// ranvik build: a database from a release CSV.
#include <string>
#include <vector>

#include "database/database_builder.h"
#include "platform/status.h"
#include "tools/ranvik/commands.h"
#include "tools/ranvik/release_csv.h"
#include "tools/ranvik/standard_streams.h"
#include "tools/ranvik/version_record.h"

namespace ranvik_cli {
namespace {

using ranvik::Status;

// The database file of a release CSV's text: the records of its rows, then
// the version record. A failure names the line of the row at fault.
Status DatabaseFromCsv(const std::string& csv, const GapFill* fill, const ranvik::BuildRecord& versionRecord,
                       std::string* file, size_t* recordCount) {
  std::vector<ranvik::BuildRecord> records;
  std::vector<std::string> origins;
  RANVIK_RETURN_IF_ERROR(RecordsFromCsv(csv, fill, &records, &origins));
  // Goes last and gets no entry in `origins`, so `records` is one longer; the lookup of a
  // failure's place below depends on that.
  records.push_back(versionRecord);
  size_t failed = records.size();  // stays so when the failure is not about one record
  const Status built = ranvik::BuildDatabase(records, file, &failed);
  if (!built.ok()) {
    // With three CSV records, 0 to 2 pick a row's origin, 3 is the version record, and 4, the
    // untouched starting value, gives no place, so the status is passed on as it is.
    const std::string where = failed < origins.size()   ? origins[failed]
                              : failed < records.size() ? "the version record"
                                                        : "";
    return where.empty() ? built : built.Within(where);
  }
  *recordCount = records.size();
  return Status::OK();
}

// Options are all checked before the CSV is opened, so a mistyped command ends with the usage
// error status and without waiting on standard input. Later failures give kFailure.
int RunBuild(const Arguments& arguments) {
  // Indexing without a size check relies on the argument counts in kBuildCommand, which ask for
  // exactly two.
  const std::string& csvPath = arguments.positional[0];
  const std::string& outPath = arguments.positional[1];
  const Command& command = *arguments.command;
  ReleaseDate date;
  if (!ParseReleaseDate(arguments.Option("--date", ""), &date)) {
    return ReportUsageError(command, "build needs --date YYYY-MM-DD with a day of the calendar");
  }
  ranvik::DateForm form;
  if (!ParseDateForm(arguments.Option("--date-form", "written"), &form)) {
    return ReportUsageError(command, "--date-form is written or compact");
  }
  GapFill fill;
  // Kept apart from `fill`, which exists either way: without the option a null pointer is handed
  // on, and that tells RecordsFromCsv that no filling was asked for.
  const bool fillsGaps = arguments.options.count("--fill-gaps") != 0;
  if (fillsGaps) {
    const Status read = ReadGapFill(arguments.Option("--fill-gaps", ""), &fill);
    // The text comes from the command line, not from a file, so a bad one counts as a usage error.
    if (!read.ok()) return ReportUsageError(command, read.message());
  }

  std::string csv;
  const Status read = ReadInputFile(csvPath, &csv);
  // ReadInputFile's message already names the path, whereas a build failure knows only the row;
  // that is why InputName is added further down and not here.
  if (!read.ok()) return ReportFailure(read.message());
  std::string file;
  size_t recordCount = 0;
  const Status built =
      DatabaseFromCsv(csv, fillsGaps ? &fill : nullptr, VersionRecord(date, form), &file, &recordCount);
  if (!built.ok()) return ReportFailure(built.Within(InputName(csvPath)).message() + "; nothing written");
  // Reached only with the complete database in memory, so a refused CSV never touches an existing
  // output file, even with --force.
  const Status written = WriteOutputFile(arguments, outPath, file.data(), file.size());
  if (!written.ok()) return ReportFailure(written.message());
  // A summary that cannot be written makes the exit status kFailure although the database is
  // already in place. When the output is "-", the line goes to standard error and stays out of the
  // database bytes.
  return ReportSummary(arguments, outPath,
                       OutputName(outPath) + ": " + std::to_string(recordCount) +
                           " records (the version record included), " + std::to_string(file.size()) + " bytes")
             ? 0
             : kFailure;
}

}  // namespace

// The initializers follow the field order of Command. The three numbers near the end are the least
// and the most arguments, then how many leading ones are input files: 1, as only the CSV is read
// and OUT.dat is written. An option that RunBuild looks up belongs in the list of value options or
// of flags here.
const Command kBuildCommand = {
    "build",
    "CSV OUT.dat --date YYYY-MM-DD [--date-form written|compact] [--fill-gaps COUNTRY[,AREA]] [-f] [-q]",
    "build a database from a CSV of start IP, end IP, country, area",
    "Reads CSV rows of start IP, end IP, country and area: dotted IPv4 addresses\n"
    "and UTF-8 texts, in ascending order of ranges that do not overlap and that\n"
    "end below 255.255.255.0. The texts are stored in GBK, each distinct location\n"
    "and text once. A version record for 255.255.255.0-255.255.255.255 carrying\n"
    "the release date is added last, its date written as 2026年12月20日 (written,\n"
    "the default) or as 20261220 (compact).\n"
    "A patch cannot carry a gap between ranges, so each range must start right\n"
    "after the one above, and the last end at 255.255.254.255. --fill-gaps gives\n"
    "the location of the ranges that build then adds to fill the gaps; quote a\n"
    "text that holds a comma as in the CSV.\n"
    "A refused row is reported with its line number, and nothing is written; the\n"
    "output file appears whole or not at all, and replaces an existing one only\n"
    "with -f (--force). -q (--quiet) leaves out the summary line.\n",
    {"--date", "--date-form", "--fill-gaps"},
    {"--force", "--quiet"},
    2,
    2,
    1,
    RunBuild,
};

}  // namespace ranvik_cli
