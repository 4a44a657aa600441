// ranvik release: the release that Dropshelf makes, through the same release
// function (publisher/release_driver.h), for scripts: English lines or JSON,
// and an exit status for each outcome.
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "format/program_folder.h"
#include "format/published_names.h"
#include "format/release_names.h"
#include "platform/platform.h"
#include "platform/shared_log.h"
#include "platform/utf.h"
#include "publisher/operator.h"
#include "publisher/release_driver.h"
#include "tools/ranvik/commands.h"
#include "tools/ranvik/json.h"
#include "tools/ranvik/web_report.h"
#include "tools/web_check/patch_wait.h"
#include "tools/web_check/web_check.h"

namespace ranvik_cli {
namespace {

constexpr int kDuplicate = 3;  // the version is listed or archived already
constexpr int kRefused = 4;    // the file is no database to release

using Pair = std::pair<uint32_t, uint32_t>;

// The generators that the run started, and why each failed step failed, on
// standard error as they come.
class ToolOperator : public ranvik::Operator {
 public:
  int ShowMessage(const char*) override { return 1; }  // the tool answers in lines instead
  // Prints the reason at once and also keeps it, because RunRelease puts the kept reasons into the
  // log line and Json into its "errors".
  void ReportFailure(const char* step, const ranvik::Status& failure) override {
    const std::string reason = std::string(step) + " " + failure.message();
    std::fprintf(stderr, "ranvik release: %s\n", reason.c_str());
    errors.push_back(reason);
  }
  // The pairs gathered here are what the report lists as patches, in the same order, and what
  // --wait waits for. In a dry run they stand for generators that would be started.
  void NoteGenerator(uint32_t olderVersion, uint32_t newerVersion) override {
    pairs.push_back({olderVersion, newerVersion});
  }

  std::vector<Pair> pairs;
  std::vector<std::string> errors;
};

// What the run came to, as its word in the lines, the JSON and the log.
struct Result {
  // Points to a string literal, so a Result can be copied freely. ResultOf gives every word but
  // "refused", which Refuse writes itself.
  const char* outcome;  // "released", "duplicate", "refused", "failed"
  int exitStatus;
};

Result ResultOf(ranvik::ReleaseOutcome outcome) {
  switch (outcome) {
    case ranvik::ReleaseOutcome::kReleased: return {"released", 0};
    case ranvik::ReleaseOutcome::kDuplicate: return {"duplicate", kDuplicate};
    case ranvik::ReleaseOutcome::kFailed: return {"failed", kFailure};
  }
  // Reached only by a value outside the enumerators above; it counts as a failure, so that it
  // cannot pass for a release.
  return {"failed", kFailure};
}

// Puts the folder before the path, so that the report names the file as seen from the program
// folder. The inner call is qualified because this function has the same name.
std::string PatchPath(const Pair& pair) { return "web/" + ranvik::PatchPath(pair.first, pair.second); }

// Filled step by step by RunRelease, then read by Text or Json. `told` points to a local of
// RunRelease, so a Run must not outlive that call.
struct Run {
  std::string database;
  bool dryRun;
  // Not the flag itself: it stays false when --wait was given but the run was dry or released
  // nothing.
  bool waited;
  uint32_t version;
  // After a wait the exit status can become kFailure while the outcome stays "released".
  Result result;
  const ToolOperator* told;
  ranvik::Status patchesMade;               // with --wait
  std::vector<ranvik::WebFinding> findings;  // of the web check, with --wait
};

std::string Text(const Run& run) {
  const std::string version = ranvik::VersionText(run.version);
  std::string text;
  // Copied into a string so that the comparisons below compare characters and not pointers.
  const std::string outcome = run.result.outcome;
  if (outcome == "duplicate") return "version " + version + " is listed or archived already: nothing was released\n";
  if (outcome == "released" || run.dryRun) {
    text += (run.dryRun ? "would release version " : "released version ") + version + "\n";
  }
  for (const Pair& pair : run.told->pairs) {
    // The order of the tests matters: a dry run has `waited` false too and would otherwise read
    // "making". "wanted" is used for every pair as soon as the wait failed, since its status does
    // not tell here which patch is lacking; the reason follows on the "not made" line.
    text += (run.dryRun                ? "would make "
                 : !run.waited              ? "making "
                 : run.patchesMade.ok()     ? "made "
                                            : "wanted ") + PatchPath(pair) + "\n";
  }
  if (run.waited) {
    if (!run.patchesMade.ok()) text += "not made: " + run.patchesMade.message() + "\n";
    text += WebCheckText({}, run.findings);
  }
  if (outcome == "failed") text += "failed: the reasons are above, and in dropshelf.log of the program folder\n";
  return text;
}

std::string Json(const Run& run) {
  JsonWriter json;
  json.BeginObject().Key("outcome").String(run.result.outcome).Key("dry_run").Bool(run.dryRun);
  json.Key("version").Number(run.version).Key("patches").BeginArray();
  for (const Pair& pair : run.told->pairs) json.String(PatchPath(pair));
  json.EndArray().Key("errors").BeginArray();
  for (const std::string& error : run.told->errors) json.String(error);
  // The failure of the wait is not among the operator's errors, so it is added here to give
  // scripts one list of reasons.
  if (run.waited && !run.patchesMade.ok()) json.String("not made: " + run.patchesMade.message());
  // The key is written before the choice, so each branch must write exactly one value. Without a
  // wait that is null, which keeps "no check was run" apart from a check that found nothing.
  json.EndArray().Key("web_check");
  if (run.waited) {
    WriteWebCheck(&json, {}, run.findings, false);
  } else {
    json.Null();
  }
  return json.EndObject().text() + "\n";
}

// The refusal of a file that is no database, before the folder is looked at.
int Refuse(const Arguments& arguments, const std::string& reason) {
  // Gives the same keys as Json, with null for the version because none could be read. The line on
  // standard error is printed in both forms.
  if (arguments.Flag("--json")) {
    JsonWriter json;
    json.BeginObject().Key("outcome").String("refused").Key("dry_run").Bool(arguments.Flag("--dry-run"));
    json.Key("version").Null().Key("patches").BeginArray().EndArray();
    json.Key("errors").BeginArray().String(reason).EndArray().Key("web_check").Null().EndObject();
    WriteStandardOutput(json.text() + "\n");
  }
  std::fprintf(stderr, "ranvik release: %s; nothing was released\n", reason.c_str());
  return kRefused;
}

int RunRelease(const Arguments& arguments) {
  Run run;
  run.database = arguments.positional[0];
  run.dryRun = arguments.Flag("--dry-run");
  // Read whole, as Dropshelf reads a dropped file.
  std::unique_ptr<ranvik::RanvikReader> reader;
  const ranvik::Status opened =
      ranvik::RanvikReader::Open(platform::Utf16FromUtf8(run.database), ranvik::FileAccess::kRead, &reader);
  if (!opened.ok()) return Refuse(arguments, opened.message());
  // The version comes from the database's content, so the name of the file does not matter.
  run.version = reader->GetInfo().version;
  std::u16string programFolder;
  const ranvik::Status found = ProgramFolderArgument(arguments.positional[1], &programFolder);
  if (!found.ok()) return ReportFailure(found.message());

  ToolOperator told;
  run.told = &told;
  run.result = ResultOf(ranvik::ReleaseDatabase(platform::Utf16FromUtf8(run.database), *reader, programFolder, run.dryRun, &told));
  // A dry run writes no log line, in keeping with its promise to change nothing.
  if (!run.dryRun) {
    // The log has a line for every release of the folder, whichever program made it.
    std::string line = "ranvik release \"" + run.database + "\" version " + ranvik::VersionText(run.version) + ": " +
                       run.result.outcome;
    // The first reason follows a colon and the later ones a semicolon, as in "failed: reason one;
    // reason two".
    for (size_t k = 0; k < told.errors.size(); ++k) line += (k == 0 ? ": " : "; ") + told.errors[k];
    // Logged before any waiting, so the line tells how the release itself ended and not whether
    // its patches were made.
    platform::AppendLogLine(ranvik::LogFileIn(programFolder), line);
  }
  // Status 0 stands for "released" alone, so a duplicate or a failed release is reported without a
  // wait.
  run.waited = arguments.Flag("--wait") && !run.dryRun && run.result.exitStatus == 0;
  if (run.waited) {
    // The wait must come first, so that the web check looks at the folder after the generators
    // have had their time. The check runs even when the wait failed, and both results are
    // reported.
    run.patchesMade = ranvik::WaitForPatches(programFolder, told.pairs);
    run.findings = ranvik::CheckWebFolder(programFolder);
    // Only the exit status changes: the release has been made, and the outcome goes on saying so.
    if (!run.patchesMade.ok() || ranvik::CountProblems(run.findings) != 0) run.result.exitStatus = kFailure;
  }
  // A report that could not be written outranks the outcome, so even a duplicate then exits with
  // kFailure.
  if (!WriteStandardOutput(arguments.Flag("--json") ? Json(run) : Text(run))) return kFailure;
  return run.result.exitStatus;
}

}  // namespace

// The flags are looked up by these spellings in RunRelease and Refuse, so a renamed flag has to
// change there too.
const Command kReleaseCommand = {
    "release",
    "DATABASE PROGRAM_FOLDER [--wait] [--dry-run] [--json]",
    "release a database from a program folder, as a drop onto its Dropshelf does",
    "Makes the release that dropping DATABASE onto the Dropshelf in PROGRAM_FOLDER\n"
    "makes, by the same code: archives it as dat/VERSION.dat, lists it alone in\n"
    "versions.ini, publishes web/versions.txt, starts one Difforge of the folder\n"
    "per version that was listed, and publishes the manifest and full copies. It\n"
    "waits, as Dropshelf does, for a release of the folder in progress, and first\n"
    "finishes or undoes one that was stopped. Each release is logged in\n"
    "dropshelf.log. Prints what it did in English lines (the reasons of failed\n"
    "steps on standard error), or with --json one object: outcome, dry_run,\n"
    "version, patches (the patch files that the started generators make), errors\n"
    "and web_check (null without --wait).\n"
    "\n"
    "--wait then waits until the patches are made (each Difforge holds the lock\n"
    "of its pair in generator-slots/ while it works) and runs the web check.\n"
    "--dry-run takes no lock and changes nothing: it tells whether the release\n"
    "would be made and which patches it would start.\n"
    "\n"
    "Exit status: 0 released (or, with --dry-run, would be); 3 duplicate: the\n"
    "version is listed or archived already, and nothing changed; 4 refused:\n"
    "DATABASE is no valid database, and nothing was looked at; 1 failed: a step\n"
    "failed (the folder holds the old state or the whole new one, as the reasons\n"
    "say), or with --wait a patch was not made or the web check found a problem;\n"
    "2 a wrong call.\n",
    {},
    {"--wait", "--dry-run", "--json"},
    2,
    2,
    0,
    RunRelease,
};

}  // namespace ranvik_cli
