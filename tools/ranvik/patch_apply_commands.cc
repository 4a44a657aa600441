// ranvik patch apply and verify: what a client makes of a patch.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/apply_patch.h"
#include "database/database_builder.h"
#include "platform/charset.h"
#include "tools/ranvik/commands.h"
#include "tools/ranvik/ipv4_text.h"
#include "tools/ranvik/patch_file.h"
#include "tools/ranvik/standard_streams.h"

namespace ranvik_cli {
namespace {

// Ok when the database at `path` is the release of `version` with
// `recordCount` records that the patch names; otherwise says why not.
ranvik::Status IsRelease(const ranvik::DatabaseInfo& info, uint32_t version, uint32_t recordCount,
                         const std::string& patchLeads, const std::string& path) {
  // Compares the two numbers only, not the records: a database with other contents but the same
  // version and count passes.
  if (info.version == version && info.recordCount == recordCount) return ranvik::Status::OK();
  return ranvik::Status::InvalidArgument(
      "", patchLeads + " version " + std::to_string(version) + " (" + std::to_string(recordCount) + " records), but " +
              InputName(path) + " is version " + std::to_string(info.version) + " (" +
              std::to_string(info.recordCount) + " records)");
}

// OLD, the patch, and the record list that the patch makes of OLD, whose
// texts belong to the first two.
struct PatchedList {
  // The order of the members matters: they are destroyed from last to first, so the records go
  // before the reader and the patch that own their texts. Keep the whole struct alive as long as a
  // record is in use.
  std::unique_ptr<ranvik::RanvikReader> older;
  ranvik::Patch patch;
  std::vector<ranvik::LocateResult> records;
};

// Applies the patch to OLD; the list is the newer release that it names.
ranvik::Status PatchOld(const std::string& oldPath, const std::string& patchPath, PatchedList* patched) {
  RANVIK_RETURN_IF_ERROR(OpenDatabase(oldPath, &patched->older));
  std::string patchBytes;
  RANVIK_RETURN_IF_ERROR(LoadPatch(patchPath, &patched->patch, &patchBytes));
  const ranvik::PatchHeader& header = patched->patch.header;
  // Comes before ApplyPatch, so that a wrong OLD is reported by its version and record count and
  // not by some record that the patch fails to fit.
  RANVIK_RETURN_IF_ERROR(IsRelease(patched->older->GetInfo(), header.olderVersion, header.olderRecordCount,
                                   InputName(patchPath) + " leads from", oldPath));
  return ranvik::ApplyPatch(patched->patch, ranvik::RecordList(*patched->older), &patched->records)
      .Within(InputName(patchPath));
}

// What differs between a patched record and NEW's record, or "", texts in
// the terminal's set.
ranvik::Status Difference(const ranvik::LocateResult& patched, const ranvik::LocateResult& expected,
                          std::string* difference) {
  const auto both = [](const std::string& what, const std::string& ours, const std::string& theirs) {
    return what + ": the patch gives " + ours + ", NEW has " + theirs;
  };
  // An empty string is the sign for "equal", so whatever the caller left in it must go first. The
  // status tells something else: whether the differing texts could be converted for display.
  difference->clear();
  // Only the first difference is told, in the order start IP, end IP, country, area. If the start
  // and the country both differ, the start alone is named.
  if (patched.startIP != expected.startIP) {
    *difference = both("start IP", DottedIPv4(patched.startIP), DottedIPv4(expected.startIP));
  } else if (patched.endIP != expected.endIP) {
    *difference = both("end IP", DottedIPv4(patched.endIP), DottedIPv4(expected.endIP)) +
                  " (an inserted record carries no end IP; it is taken to end where the next record starts)";
  } else {
    const struct {
      const char* what;
      const char* ours;
      const char* theirs;
    } texts[] = {{"country", patched.country, expected.country}, {"area", patched.area, expected.area}};
    for (const auto& text : texts) {
      // The texts are compared as stored, byte for byte; only a differing pair is converted for
      // the message. Equal texts therefore never fail on conversion.
      if (std::strcmp(text.ours, text.theirs) == 0) continue;
      std::string ours;
      std::string theirs;
      RANVIK_RETURN_IF_ERROR(platform::TerminalTextFromGbk(text.ours, &ours));
      RANVIK_RETURN_IF_ERROR(platform::TerminalTextFromGbk(text.theirs, &theirs));
      *difference = both(text.what, ours, theirs);
      // Without this, a differing area would overwrite the message about the country.
      break;
    }
  }
  return ranvik::Status::OK();
}

// Makes the whole new database in memory before it touches OUT, so a bad OLD, a bad patch or
// records that make no database leave an existing output file as it was. `patched` has to outlive
// BuildDatabase, which reads texts that the records only point to.
int RunPatchApply(const Arguments& arguments) {
  const std::string& patchPath = arguments.positional[1];
  const std::string& outPath = arguments.positional[2];
  PatchedList patched;
  const ranvik::Status patchedOld = PatchOld(arguments.positional[0], patchPath, &patched);
  if (!patchedOld.ok()) return ReportFailure(patchedOld.message());
  std::string file;
  const ranvik::Status built = ranvik::BuildDatabase(patched.records, &file);
  if (!built.ok()) {
    return ReportFailure(built.Within(InputName(patchPath) + ": the patched records make no database").message());
  }
  const ranvik::Status written = WriteOutputFile(arguments, outPath, file.data(), file.size());
  if (!written.ok()) return ReportFailure(written.message());
  // OUT is already written here: if the summary cannot be reported, the exit status is kFailure
  // although the database is there.
  return ReportSummary(arguments, outPath,
                       OutputName(outPath) + ": version " + std::to_string(patched.patch.header.newerVersion) + ", " +
                           std::to_string(patched.records.size()) + " records")
             ? 0
             : kFailure;
}

// Applies the patch in memory as RunPatchApply does, but compares the resulting records with NEW's
// and builds no file. It therefore checks record contents, not the bytes of a database file.
int RunPatchVerify(const Arguments& arguments) {
  const std::string& newPath = arguments.positional[1];
  const std::string& patchPath = arguments.positional[2];
  PatchedList patched;
  std::unique_ptr<ranvik::RanvikReader> newer;
  ranvik::Status opened = OpenDatabase(newPath, &newer);
  // NEW is opened first, so an unreadable NEW is reported before any work on the patch.
  if (opened.ok()) opened = PatchOld(arguments.positional[0], patchPath, &patched);
  if (!opened.ok()) return ReportFailure(opened.message());
  const ranvik::PatchHeader& header = patched.patch.header;
  const ranvik::DatabaseInfo& info = newer->GetInfo();
  // Looks at the header's newer side, as PatchOld did at its older side. A NEW of another release
  // is refused by version and count here, before the loop can blame a single record.
  const ranvik::Status leads =
      IsRelease(info, header.newerVersion, header.newerRecordCount, InputName(patchPath) + " leads to", newPath);
  if (!leads.ok()) return ReportFailure(leads.message());
  // Records are numbered from 1 and the list from 0: k = 1 compares records[0] with GetRecord(1).
  // The first difference ends the command, so its number is the lowest that differs.
  for (uint32_t k = 1; k <= patched.records.size(); ++k) {
    std::string difference;
    const ranvik::Status shown = Difference(patched.records[k - 1], newer->GetRecord(k), &difference);
    if (!shown.ok()) return ReportFailure(shown.message());
    if (!difference.empty()) return ReportFailure("record " + std::to_string(k) + ": " + difference);
  }
  return ReportSummary(arguments, "",
                       "ok: the patch gives records 1 to " + std::to_string(patched.records.size()) + " of NEW's " +
                           std::to_string(info.recordCount))
             ? 0
             : kFailure;
}

}  // namespace

// Three arguments, of which the first two, OLD and PATCH, are file inputs: CountsFit lets only one
// of them be "-". OUT is not counted among them, so it may be "-" as well.
const Command kPatchApplyCommand = {
    "patch apply",
    "OLD PATCH OUT.dat [-f] [-q]",
    "rebuild the newer database from the older one and the patch",
    "Keeps every record of OLD that no delete names, gives each modified record\n"
    "its new texts and puts the inserted records after the record they name. An\n"
    "inserted record ends one address before the next record's start, so for\n"
    "releases whose ranges leave no gaps the result holds the newer records.\n"
    "A patch whose result is not the newer release that it names (its record\n"
    "count and version) writes nothing. The output file appears whole or not at\n"
    "all, and replaces an existing one only with -f (--force). -q (--quiet)\n"
    "leaves out the summary line.\n",
    {},
    {"--force", "--quiet"},
    3,
    3,
    2,
    RunPatchApply,
};

// All three arguments are inputs, so at most one can be "-". No file is written, so --force is not
// listed and -f is refused as an unknown option.
const Command kPatchVerifyCommand = {
    "patch verify",
    "OLD NEW PATCH [-q]",
    "check that the patch applied to OLD gives NEW",
    "Exit status 0 when the patch gives as many records as NEW holds, and each\n"
    "equals NEW's record of the same number; 1, with the first difference, when\n"
    "not. -q (--quiet) leaves out the summary line.\n",
    {},
    {"--quiet"},
    3,
    3,
    3,
    RunPatchVerify,
};

}  // namespace ranvik_cli
