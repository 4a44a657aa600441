// ranvik build: a database from a release CSV.
#include <string>
#include <vector>

#include "database/database_builder.h"
#include "tools/ranvik/commands.h"
#include "tools/ranvik/release_csv.h"
#include "tools/ranvik/version_record.h"

namespace ranvik_cli {
namespace {

int RunBuild(const Arguments& arguments) {
  const std::string& csvPath = arguments.positional[0];
  const std::string& outPath = arguments.positional[1];
  ReleaseDate date;
  if (!ParseReleaseDate(arguments.Option("--date", ""), &date)) {
    return Fail("build needs --date YYYY-MM-DD with a day of the calendar");
  }
  ranvik::DateForm form;
  if (!ParseDateForm(arguments.Option("--date-form", "written"), &form)) {
    return Fail("--date-form is written or compact");
  }

  std::string csv;
  std::string error;
  if (!ReadInputFile(csvPath, &csv, &error)) return Fail(error);
  std::vector<ranvik::BuildRecord> records;
  std::vector<size_t> lines;
  if (!RecordsFromCsv(csv, &records, &lines, &error)) return Fail(csvPath + ": " + error + "; nothing written");
  records.push_back(VersionRecord(date, form));

  std::string file;
  size_t failed = records.size();  // stays so when the failure is not about one record
  const ranvik::Status built = ranvik::BuildDatabase(records, &file, &failed);
  if (!built.ok()) {
    const std::string where = failed < lines.size()     ? "line " + std::to_string(lines[failed]) + ": "
                              : failed < records.size() ? "the version record: "
                                                        : "";
    return Fail(csvPath + ": " + where + built.message() + "; nothing written");
  }
  if (!WriteOutputFile(outPath, file.data(), file.size(), &error)) return Fail(error);
  return WriteStandardOutput(outPath + ": " + std::to_string(records.size()) +
                             " records (the version record included), " + std::to_string(file.size()) + " bytes\n")
             ? 0
             : kFailure;
}

}  // namespace

const Command kBuildCommand = {
    "build",
    "CSV OUT.dat --date YYYY-MM-DD [--date-form written|compact]",
    "build a database from a CSV of start IP, end IP, country, area",
    "Reads CSV rows of start IP, end IP, country and area: dotted IPv4 addresses\n"
    "and UTF-8 texts, in ascending order of ranges that do not overlap and that\n"
    "end below 255.255.255.0. The texts are stored in GBK, each distinct location\n"
    "and text once. A version record for 255.255.255.0-255.255.255.255 carrying\n"
    "the release date is added last, its date written as 2026年12月20日 (written,\n"
    "the default) or as 20261220 (compact).\n"
    "A refused row is reported with its line number, and nothing is written; the\n"
    "output file appears whole or not at all.\n",
    {"--date", "--date-form"},
    2,
    2,
    RunBuild,
};

}  // namespace ranvik_cli
