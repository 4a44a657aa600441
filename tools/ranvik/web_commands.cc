// ranvik web check: whether a program folder's web/ folder is fit to upload,
// and its repair (tools/web_check/web_check.h); ranvik web push: its upload
// (tools/web_push/web_push.h); ranvik web withdraw.
#include <cstdio>
#include <string>
#include <vector>

#include "format/release_names.h"
#include "publisher/operator.h"
#include "publisher/release_withdrawal.h"

#include "platform/platform.h"
#include "platform/utf.h"
#include "tools/web_check/web_check.h"
#include "tools/web_push/web_push.h"
#include "tools/ranvik/commands.h"
#include "tools/ranvik/web_report.h"

namespace ranvik_cli {
namespace {

// The printed report and the exit status come from the same two lists, so they agree. The folder
// argument is resolved first, and a failure there ends the command before any wait, check or
// repair.
int RunWebCheck(const Arguments& arguments) {
  std::u16string programFolder;
  const ranvik::Status found = ProgramFolderArgument(arguments.positional[0], &programFolder);
  if (!found.ok()) return ReportFailure(found.message());
  const bool repair = arguments.Flag("--repair");
  // The repair waits for the generators itself, under the release lock.
  if (arguments.Flag("--wait") && !repair) {
    // The lock files are listed once and awaited in turn, so a generator that starts afterwards is
    // not waited for, and its patch can still be reported as being made.
    const ranvik::Status waited = ranvik::WaitForGenerators(programFolder);
    if (!waited.ok()) return ReportFailure(waited.message());
  }
  std::vector<ranvik::WebRepair> repairs;
  std::vector<ranvik::WebFinding> findings;
  if (repair) {
    // This checks the folder again at its end, so the findings are what is left after the repair
    // and not what led to it.
    ranvik::RepairWebFolder(programFolder, &repairs, &findings);
  } else {
    // The list of repairs stays empty on this path, so the findings alone decide the outcome.
    findings = ranvik::CheckWebFolder(programFolder);
  }
  // Once, on standard error beside the findings: an unsigned publication is
  // no finding, as every publication was unsigned before keys.
  const std::string note = ranvik::UnsignedNote(programFolder);
  // Kept off standard output, where --json must leave one JSON object and nothing else.
  if (!note.empty()) std::fprintf(stderr, "ranvik: note: %s\n", note.c_str());
  // --quiet reaches only the text form. The JSON form is given `repair`, so that it carries a list
  // of repairs even when none was needed.
  const std::string text =
      arguments.Flag("--json") ? WebCheckJson(repairs, findings, repair) : WebCheckText(repairs, findings, arguments.Flag("--quiet"));
  // A report that could not be written fails the command even when the folder holds, as a caller
  // could otherwise take missing output for a good result.
  if (!WriteStandardOutput(text)) return kFailure;
  // Warnings do not count here; a problem or a failed repair does.
  return WebFolderHolds(repairs, findings) ? 0 : kFailure;
}

constexpr int kRefused = 4;  // the withdrawal was refused, and nothing changed

// What the recovery of a stopped release could not do, on standard error.
class RecoveryOperator : public ranvik::Operator {
 public:
  // The message is dropped and the call answers at once, so the recovery never waits for a person.
  int ShowMessage(const char*) override { return 1; }
  // Only prints. The exit status is decided by the status that WithdrawRelease returns.
  void ReportFailure(const char* step, const ranvik::Status& failure) override {
    std::fprintf(stderr, "ranvik web withdraw: %s %s\n", step, failure.message().c_str());
  }
};

// Sorts the outcome into exit statuses: a malformed version is a usage error, a refusal gives
// kRefused, and other failures go through ReportFailure. The withdrawal itself is one call, which
// gets the operator for reporting failed recovery steps and gives back the version that the list
// names afterwards.
int RunWebWithdraw(const Arguments& arguments) {
  uint32_t version = 0;
  // Parsed before the folder is looked up, so a malformed version is a usage error whatever the
  // folder is.
  if (!ranvik::VersionOfName(platform::Utf16FromUtf8(arguments.positional[0]), &version)) {
    return ReportUsageError(kWebWithdrawCommand, "\"" + arguments.positional[0] + "\" is no version such as 20261220");
  }
  std::u16string programFolder;
  const ranvik::Status found = ProgramFolderArgument(arguments.positional[1], &programFolder);
  if (!found.ok()) return ReportFailure(found.message());
  RecoveryOperator recovery;
  uint32_t earlier = 0;
  const ranvik::Status withdrawn = ranvik::WithdrawRelease(programFolder, version, &recovery, &earlier);
  // This test must stand before the one for other failures: a refusal is not ok either, and there
  // its message would wrongly advise running the same command again.
  if (withdrawn.IsInvalidArgument()) {
    std::fprintf(stderr, "ranvik: %s; nothing was changed\n", withdrawn.message().c_str());
    return kRefused;
  }
  if (!withdrawn.ok()) {
    // A failure that is no refusal may come after files were changed, so this message does not
    // claim that nothing was.
    return ReportFailure(withdrawn.message() + "; the same command again finishes the withdrawal");
  }
  const std::string line = "withdrew release " + arguments.positional[0] + ": the list names release " +
                           platform::Utf8FromUtf16(ranvik::VersionName(earlier)) + " again\n";
  // The withdrawal is done by now, so a failure here means only that the line could not be
  // written.
  return WriteStandardOutput(line) ? 0 : kFailure;
}

// The lines of the lists fetched back; false when one is not web/'s.
bool ReportServedLists(const std::u16string& programFolder, const std::string& baseUrl) {
  bool same = true;
  std::string text;
  for (const ranvik::ServedList& list : ranvik::CompareServedLists(programFolder, baseUrl)) {
    // Once false this stays false, but the loop goes on, so that each list still gets its line.
    same = same && list.same;
    // A failed fetch is looked at first, and its own message takes the place of a comparison.
    text += !list.fetched.ok() ? list.fetched.message() + "\n"
            : list.same        ? list.url + ": as in web/\n"
                               : list.url + ": not what web/ holds (a cache or another upload?)\n";
  }
  // The writing stands first in the condition: with `same` in front, a mismatch would skip it and
  // the lines that explain the failure would be lost.
  return WriteStandardOutput(text) && same;
}

// Pushes first and sorts out the results afterwards: findings, then finished steps, then the
// push's own failure, and last the optional comparison with the server. The order matters, because
// each early return drops what follows it, and the operator needs the findings and steps most when
// the push failed.
int RunWebPush(const Arguments& arguments) {
  std::u16string programFolder;
  const ranvik::Status found = ProgramFolderArgument(arguments.positional[0], &programFolder);
  if (!found.ok()) return ReportFailure(found.message());
  const std::string& destination = arguments.positional[1];
  ranvik::PushReport report;
  // --rclone has to be passed on, as the text alone does not settle the kind: s3:bucket/ranvik has
  // the same shape as an rsync HOST:PATH.
  const ranvik::Status pushed =
      ranvik::PushWebFolder(programFolder, destination, ranvik::KindOfDestination(destination, arguments.Flag("--rclone")),
                            arguments.Flag("--force"), &report);
  // Quiet leaves out the closing "ok" or count line, so a push without findings or warnings prints
  // nothing here, and standard output is left to the steps.
  std::fputs(WebCheckText({}, report.findings, true).c_str(), stderr);
  std::string steps;
  // These are printed before the push's status is looked at, so that a push that stopped partway
  // shows how far it came.
  for (const std::string& step : report.steps) steps += step + "\n";
  if (!WriteStandardOutput(steps)) return kFailure;
  if (!pushed.ok()) return ReportFailure(pushed.message());
  // An empty URL counts as none given, and the comparison is skipped.
  const std::string url = arguments.Option("--check-url", "");
  // Reached only after a successful push, so a failure here does not mean that the upload failed.
  if (!url.empty() && !ReportServedLists(programFolder, url)) return kFailure;
  return 0;
}

}  // namespace

// RunWebPush looks up --check-url, --rclone and --force by these same spellings, so a renamed
// option must change in both places. It also reads two positional arguments without testing their
// number, and so relies on both being there.
const Command kWebPushCommand = {
    "web push",
    "PROGRAM_FOLDER DEST [--rclone] [--check-url URL] [-f]",
    "upload the web/ folder in the order that keeps every client consistent",
    "Uploads the web/ folder of PROGRAM_FOLDER to DEST so that a client that\n"
    "looks at any moment sees a whole publication: first the patches and full\n"
    "copies, then the manifest's signature files (manifest.txt.*) and the\n"
    "manifest, then versions.txt, and last the removal of every file that web/\n"
    "no longer holds. No temporary file (a name that holds \".tmp\") is sent.\n"
    "DEST is\n"
    "  a folder        /srv/ranvik, ./public, or any path with no ':' before its\n"
    "                  first '/'; each file is written whole under a temporary\n"
    "                  name and renamed;\n"
    "  HOST:PATH       an rsync target ([USER@]HOST:PATH), through rsync over ssh\n"
    "                  (or the remote shell that RSYNC_RSH names);\n"
    "  REMOTE:PATH     with --rclone, an rclone remote such as s3:bucket/ranvik,\n"
    "                  through rclone and its configuration (RCLONE_CONFIG).\n"
    "rsync and rclone are found on PATH; their messages go to standard error.\n"
    "\n"
    "The push takes the release lock, so that no release changes web/ while it\n"
    "runs, and runs the web check first: with a problem it sends nothing, unless\n"
    "-f (--force). Prints one line per step done. --check-url URL then fetches\n"
    "versions.txt, manifest.txt and its signature files from URL, as clients\n"
    "do, and compares them with web/'s. Exit status 0 when all was sent (and\n"
    "the server gives what web/ holds), 1 otherwise.\n",
    {"--check-url"},
    {"--rclone", "--force"},
    2,
    2,
    0,
    RunWebPush,
};

// The exit statuses in the help text are a promise to scripts: the 4 there is kRefused, and the
// two must change together. The operands come with the version first and the folder second, the
// other way round from a push, which starts with the folder.
const Command kWebWithdrawCommand = {
    "web withdraw",
    "VERSION PROGRAM_FOLDER",
    "take back the newest release before clients take it",
    "Takes back release VERSION, the newest in PROGRAM_FOLDER: versions.ini and\n"
    "web/versions.txt name the release before it again, its archive in dat/, its\n"
    "full copy and its patch folder in web/ (every patch into it) go, and the\n"
    "manifest and the full copies follow the release that the list names again.\n"
    "Upload web/ afterwards as after a release. Clients that took VERSION already\n"
    "keep it. Takes the release lock, as a release does.\n"
    "\n"
    "Refused, with the reason and nothing changed, for any other version than the\n"
    "newest archive that the list names, for the first release, and while a\n"
    "Difforge makes a patch into VERSION. A withdrawal that failed halfway is\n"
    "finished by the same command again.\n"
    "\n"
    "Exit status: 0 withdrawn; 4 refused; 1 failed; 2 a wrong call.\n",
    {},
    {},
    2,
    2,
    0,
    RunWebWithdraw,
};

// The options combine in ways that the handler decides: --wait adds nothing to --repair, which
// waits by itself, and --quiet changes nothing under --json. The help text describes both the
// plain check and the repair, so a change to either in web_check.cc may need a change here.
const Command kWebCheckCommand = {
    "web check",
    "PROGRAM_FOLDER [--repair] [--wait] [-q] [--json]",
    "check the published web/ folder against the releases in dat/ before it is uploaded",
    "Checks what Dropshelf publishes beside the programs in PROGRAM_FOLDER: that\n"
    "the manifest lists exactly the archives in dat/ with their sizes and SHA-256,\n"
    "that each full copy decodes to its archive, that every patch has a good\n"
    "header CRC, decodes, and applied to its older archive gives its newer archive\n"
    "byte for byte, that every release but the first has the patch from the one\n"
    "before it, that no patch is being made (its Difforge at work) or left\n"
    "half-made, that web/versions.txt is the copy of versions.ini, and, with a\n"
    "secret key in PROGRAM_FOLDER, that web/manifest.txt.sig is its signature of\n"
    "the manifest (without a key a note on standard error says that the\n"
    "publication is unsigned). Prints one line per problem, a line \"warning:\n"
    "...\" when the list names a release older than the newest archive (an older\n"
    "release was dropped: clients that took the newer one do not go back), then\n"
    "ok or the number of problems; exit status 0 only when there is no problem.\n"
    "A release left stopped halfway (release.journal) is a problem too, and so\n"
    "is a symbolic link inside dat/, web/ or generator-slots/, which no program\n"
    "follows. Without --repair nothing is changed; the repair's exit status is 1\n"
    "when a step of it failed. --wait first waits until every\n"
    "Difforge at work has ended. -q (--quiet) leaves out the last line.\n"
    "\n"
    "--repair first waits for the lock that releases take in turn and finishes or\n"
    "undoes a release that was stopped halfway, as the next drop would, and waits\n"
    "for every Difforge at work (a patch being made is not made twice). It then\n"
    "makes what a release would have made: the missing or damaged patches, by\n"
    "running the folder's Difforge and waiting for it, the full copies, the\n"
    "manifest and the published list; it removes patches left half-made (not those\n"
    "that a generator is still writing), and then checks again; exit status 0\n"
    "only when every repair succeeded and nothing is left. --json prints the\n"
    "findings (and the repairs) as one JSON object.\n",
    {},
    {"--repair", "--wait", "--quiet", "--json"},
    1,
    1,
    0,
    RunWebCheck,
};

}  // namespace ranvik_cli
