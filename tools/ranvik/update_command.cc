// ranvik update: takes a local database to the newest release that a
// publisher serves, over the client library.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/standard_streams.h"
#include "platform/utf.h"
#include "ranvik/client.h"
#include "tools/ranvik/commands.h"
#include "tools/ranvik/json.h"
#include "tools/ranvik/terminal_text.h"

namespace ranvik_cli {
namespace {

// Bounds of the options, so that a typing error cannot make a client hang
// for hours or retry without end.
constexpr uint32_t kMostTimeoutSeconds = 600;
// One day.
constexpr uint32_t kMostMaxTimeSeconds = 86400;
constexpr uint32_t kMostRetries = 10;
constexpr uint32_t kMostAgeDays = 36500;
constexpr uint64_t kMostKeyFileBytes = 4096;

// The keys of every --key: a key's text, or the file that holds one.
ranvik::Status KeyTexts(const Arguments& arguments, std::vector<std::string>* keys) {
  // allValues keeps every value of a repeated option. Without a --key the list stays empty, which
  // is no failure.
  const auto given = arguments.allValues.find("--key");
  if (given == arguments.allValues.end()) return ranvik::Status::OK();
  for (const std::string& value : given->second) {
    bool isFile = false;
    const std::u16string path = platform::Utf16FromUtf8(value);
    std::string text = value;
    // A value that names no existing file, or names a directory, is passed on as the key's text
    // itself. A mistyped path is therefore not reported here but by ranvik_updater_set_public_keys
    // in RunUpdate, if that refuses it as a key. A file's content is handed on as read, line end
    // included.
    if (platform::Exists(path, &isFile).ok() && isFile) {
      RANVIK_RETURN_IF_ERROR(platform::ReadWholeFile(path, kMostKeyFileBytes, &text));
    }
    keys->push_back(text);
  }
  return ranvik::Status::OK();
}

// An updater for the length of one command.
struct Updater {
  // The handle may be null, which RunUpdate checks before its first use. The struct owns the
  // handle, so pass it by reference as RunCheck takes it: a copy would free the same handle a
  // second time.
  Updater() : handle(ranvik_updater_new()) {}
  ~Updater() { ranvik_updater_free(handle); }
  ranvik_updater* handle;
};

// The decimal value of an option from `least` to `most`; fails with the reason.
ranvik::Status NumberOption(const Arguments& arguments, const std::string& name, uint32_t least, uint32_t most,
                            uint32_t* value) {
  const std::string text = arguments.Option(name, "");
  // An option that is absent or empty leaves *value alone, so the caller's default stands, even
  // one outside the range: --max-age accepts 1 and up, yet stays 0 when not given.
  if (text.empty()) return ranvik::Status::OK();
  uint64_t number = 0;
  for (char c : text) {
    // The size is tested before each further digit, so number never passes ten times most plus 9
    // and cannot overflow, however long the text. With --retries 999 and a most of 10, number goes
    // 9, 99, and the third digit finds 99 above 10: it becomes 11 and is refused below. A sign, a
    // space or a letter ends in the same refusal.
    if (c < '0' || c > '9' || number > most) {
      number = uint64_t{most} + 1;
      break;
    }
    number = number * 10 + static_cast<uint64_t>(c - '0');
  }
  // Anything refused in the loop arrives here as most + 1, so one message serves bad characters
  // and values out of range alike.
  if (number < least || number > most) {
    return ranvik::Status::InvalidArgument("", name + " takes a whole number from " + std::to_string(least) + " to " +
                                                   std::to_string(most) + ", not \"" + text + "\"");
  }
  *value = static_cast<uint32_t>(number);
  return ranvik::Status::OK();
}

// One line on standard error, redrawn as a download goes on: the file, a bar
// and the bytes so far.
void ShowProgress(void*, const char* url, uint64_t received, uint64_t total) {
  constexpr int kBarWidth = 30;
  std::string name = url;
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name.
  name = name.substr(name.rfind('/') + 1);
  // Three dots and the last 29 characters make 32, the width of the column printed below, so the
  // bar stays in place. The end of the name is kept rather than its beginning.
  if (name.size() > 32) name = "..." + name.substr(name.size() - 29);
  // A total of 0 stands for a size not known: the bar stays empty and nothing is divided by zero.
  // Received is capped at total because a larger value would make the padding's length negative.
  // For 512 of 1024 bytes, 30 * 512 / 1024 fills 15 places.
  const int filled = total == 0 ? 0 : static_cast<int>(kBarWidth * (received > total ? total : received) / total);
  const std::string bar = std::string(filled, '#') + std::string(kBarWidth - filled, ' ');
  const std::string of = total == 0 ? "" : " of " + std::to_string(total);
  // The carriage return goes back to the start of the line and the escape sequence erases what is
  // left of a longer earlier one. The name comes from a URL, so OneLine keeps control characters
  // in it from reaching the terminal.
  std::fprintf(stderr, "\r%-32s [%s] %s%s bytes\x1b[K", OneLine(name).c_str(), bar.c_str(),
               std::to_string(received).c_str(), of.c_str());
  std::fflush(stderr);
}

// The route's name in the JSON objects; every value without a case of its own gives "none".
const char* RouteName(int32_t route) {
  switch (route) {
    case RANVIK_ROUTE_DIRECT:
      return "direct";
    case RANVIK_ROUTE_CHAIN:
      return "chain";
    case RANVIK_ROUTE_FULL:
      return "full";
  }
  return "none";
}

// The exit statuses: a failure that a later run may not meet (the network,
// a publisher in the middle of a release, another update's turn) apart from
// one that stays until someone mends it.
constexpr int kRetryLater = 75;  // EX_TEMPFAIL of sysexits.h, which mail systems and schedulers know

// An error without a case here, a file that is no database among them, ends as kFailure, so a new
// error code counts as permanent until it is listed.
int ExitStatusOf(int32_t error) {
  switch (error) {
    case RANVIK_OK:
      return 0;
    case RANVIK_ERROR_NETWORK:
    case RANVIK_ERROR_TRY_LATER:
      return kRetryLater;
    case RANVIK_ERROR_INVALID_ARGUMENT:
      return kUsageError;
  }
  return kFailure;
}

// "the direct patch", "a chain of 2 patches", "the full copy".
std::string RouteText(int32_t route, uint32_t steps) {
  // Whatever is neither full nor direct reads as a chain, so callers must deal with the lack of a
  // route first: ResultLine returns early when nothing changed, PlanLine when the route is none.
  return route == RANVIK_ROUTE_FULL     ? "the full copy"
         : route == RANVIK_ROUTE_DIRECT ? "the direct patch"
                                        : "a chain of " + std::to_string(steps) + " patches";
}

// The summary of a successful update. The byte count appears in the unchanged case too, since
// finding out that DB is current can itself cost a download.
std::string ResultLine(const std::string& db, const ranvik_update_report& report) {
  const std::string bytes = std::to_string(report.bytes_downloaded) + " bytes downloaded";
  if (!report.changed) {
    return db + ": version " + std::to_string(report.new_version) + " is the newest release; unchanged (" + bytes + ")";
  }
  // Version 0 means that there was no older version to name, so the line speaks of a creation
  // instead of an update.
  const std::string from =
      report.old_version == 0 ? "created at" : "updated from " + std::to_string(report.old_version) + " to";
  return db + ": " + from + " version " + std::to_string(report.new_version) + " by " +
         RouteText(report.route, report.steps) + " (" + bytes + ")";
}

// The lines of the updater's message: a plan's files, or an update's notes.
std::vector<std::string> Lines(const std::string& message) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < message.size();) {
    // Where no line end follows, find gives npos and the minimum turns it into the message's size,
    // so a last line without one is kept. "a\nb" gives "a" from 0 to 1, then "b" from 2 to 3, and
    // start becomes 4, which ends the loop. An empty message gives no lines, and a final line end
    // adds no empty one.
    const size_t end = std::min(message.find('\n', start), message.size());
    lines.push_back(message.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Words the plan as something that would happen, in the same terms as ResultLine; the files come
// from the message of a successful check.
std::string PlanLine(const std::string& db, const ranvik_update_plan& plan, const std::vector<std::string>& files) {
  if (plan.route == RANVIK_ROUTE_NONE) {
    return db + ": version " + std::to_string(plan.new_version) + " is the newest release; nothing to download";
  }
  const std::string from = plan.old_version == 0 ? "create" : "update from " + std::to_string(plan.old_version) + " to";
  std::string list;
  for (const std::string& file : files) list += (list.empty() ? "" : ", ") + file;
  // When bytes_known is false the figure leaves out patches of unknown size, and the added words
  // keep it from being taken for the full amount.
  const std::string bytes =
      std::to_string(plan.bytes) + " bytes" + (plan.bytes_known ? "" : " and patches whose size the server does not tell");
  return db + ": would " + from + " version " + std::to_string(plan.new_version) + " by " +
         RouteText(plan.route, plan.steps) + ": " + list + " (" + bytes + ")";
}

// The JSON object of an update's or a check's outcome: "ok", the error's
// name, then the fields that `add` writes and the message.
template <typename Fields>
std::string JsonOutcome(int32_t error, const std::string& message, Fields add) {
  // The fields that add writes and the message appear on success and failure alike, so a reader of
  // the JSON can count on them; only "error" depends on the outcome.
  JsonWriter json;
  json.BeginObject().Key("ok").Bool(error == RANVIK_OK);
  if (error != RANVIK_OK) json.Key("error").String(ranvik_error_name(error));
  add(&json);
  return json.Key("message").String(message).EndObject().text() + "\n";
}

// Called for failed updates as well, so the report must have been fetched before, whatever the
// outcome.
std::string JsonResult(int32_t error, const ranvik_update_report& report, const std::string& message) {
  return JsonOutcome(error, message, [&report](JsonWriter* json) {
    json->Key("changed")
        .Bool(report.changed != 0)
        .Key("old_version")
        .Number(report.old_version)
        .Key("new_version")
        .Number(report.new_version)
        .Key("route")
        .String(RouteName(report.route))
        .Key("steps")
        .Number(report.steps)
        .Key("failed_routes")
        .Number(report.failed_routes)
        .Key("bytes_downloaded")
        .Number(report.bytes_downloaded);
  });
}

std::string JsonPlan(int32_t error, const ranvik_update_plan& plan, const std::vector<std::string>& files,
                     const std::string& message) {
  return JsonOutcome(error, message, [&](JsonWriter* json) {
    json->Key("old_version")
        .Number(plan.old_version)
        .Key("new_version")
        .Number(plan.new_version)
        .Key("route")
        .String(RouteName(plan.route))
        .Key("steps")
        .Number(plan.steps)
        .Key("files")
        .BeginArray();
    // The loop splits the chain of calls in two: the array opened above must be closed before the
    // next key is written.
    for (const std::string& file : files) json->String(file);
    json->EndArray()
        .Key("bytes")
        .Number(plan.bytes)
        .Key("bytes_known")
        .Bool(plan.bytes_known != 0)
        .Key("bytes_downloaded")
        .Number(plan.bytes_downloaded);
  });
}

// The failure of an update or a check: its line on standard error (a wrong
// call with the usage), and its exit status.
int ReportOutcome(const Arguments& arguments, int32_t error, const std::string& message) {
  // A wrong call goes through ReportUsageError, which supplies the exit status itself;
  // ExitStatusOf settles the status of the other errors.
  if (error == RANVIK_ERROR_INVALID_ARGUMENT) return ReportUsageError(*arguments.command, message);
  ReportFailure(message);
  return ExitStatusOf(error);
}

// The updater's message, with the way out of a refusal that -f overrides.
std::string FailureMessage(const Arguments& arguments, int32_t error, const std::string& message) {
  // Any other outcome, success included, passes through unchanged, so callers can apply this
  // before they look at the outcome. With --force already given the hint would be of no use.
  if (error != RANVIK_ERROR_NOT_A_DATABASE || arguments.Flag("--force")) return message;
  return message + "; -f (--force) replaces it with the newest release";
}

// Runs on the updater that RunUpdate has set up in full, so keys, time limits and the other
// options apply to a check as they do to an update.
int RunCheck(const Arguments& arguments, const Updater& updater) {
  const std::string& db = arguments.positional[0];
  ranvik_update_plan plan;
  // The JSON object shows the plan's fields after a failure too, so this relies on the call
  // filling plan whatever the outcome.
  const int32_t outcome = ranvik_update_check(updater.handle, db.c_str(), arguments.positional[1].c_str(), &plan);
  const std::string message = FailureMessage(arguments, outcome, ranvik_updater_message(updater.handle));
  // The message has two meanings: after a success it lists the plan's files, one on each line, and
  // after a failure it holds the reason. The JSON object therefore gets the files as an array and
  // an empty message in the first case.
  const std::vector<std::string> files = outcome == RANVIK_OK ? Lines(message) : std::vector<std::string>{};
  if (arguments.Flag("--json")) {
    // With --json a failure is told in the object on standard output and not on standard error. If
    // the object cannot be written, kFailure replaces the outcome's own status, since the caller
    // never got the answer.
    return WriteStandardOutput(JsonPlan(outcome, plan, files, outcome == RANVIK_OK ? "" : message))
               ? ExitStatusOf(outcome)
               : kFailure;
  }
  if (outcome != RANVIK_OK) return ReportOutcome(arguments, outcome, message);
  // Comes after the JSON branch, so --json prints its object even with --quiet.
  if (arguments.Flag("--quiet")) return 0;
  return WriteStandardOutput(OneLine(PlanLine(db, plan, files)) + "\n") ? 0 : kFailure;
}

// Checks the options before it creates the updater, then hands over every setting, and only then
// branches to the check or runs the update. Settings made after that branch, such as the progress
// callback, do not reach a check.
int RunUpdate(const Arguments& arguments) {
  const std::string& db = arguments.positional[0];
  const std::string& baseUrl = arguments.positional[1];
  // The defaults for options not given; the help text of kUpdateCommand states the same numbers,
  // so change both together. A maxAge of 0 is the value for no --max-age, which the option itself
  // cannot produce.
  uint32_t timeout = 30;
  uint32_t retries = 2;
  uint32_t maxTime = 600;
  uint32_t maxAge = 0;
  if (db == "-") return ReportUsageError(*arguments.command, "DB is a file, not standard input or output");
  // Each further option is read only while the earlier ones were good, so the message is about the
  // first bad one.
  ranvik::Status given = NumberOption(arguments, "--timeout", 1, kMostTimeoutSeconds, &timeout);
  if (given.ok()) given = NumberOption(arguments, "--retries", 0, kMostRetries, &retries);
  if (given.ok()) given = NumberOption(arguments, "--max-time", 1, kMostMaxTimeSeconds, &maxTime);
  if (given.ok()) given = NumberOption(arguments, "--max-age", 1, kMostAgeDays, &maxAge);
  if (!given.ok()) {
    return ReportUsageError(*arguments.command, given.message());
  }
  std::vector<std::string> keys;
  // A key file that exists but cannot be read, or is larger than the bound, is a plain failure,
  // whereas a key that the updater refuses further down is a usage error.
  const ranvik::Status keysRead = KeyTexts(arguments, &keys);
  if (!keysRead.ok()) return ReportFailure(keysRead.message());
  Updater updater;
  if (updater.handle == nullptr) return ReportFailure("out of memory");
  // The first value is scaled by 1000; the bound of 600 seconds keeps it at 600000 or less, well
  // within 32 bits.
  ranvik_updater_set_timeouts(updater.handle, timeout * 1000, timeout);
  ranvik_updater_set_retries(updater.handle, retries);
  ranvik_updater_set_max_time(updater.handle, maxTime);
  ranvik_updater_set_allow_older(updater.handle, arguments.Flag("--allow-older"));
  ranvik_updater_set_max_age(updater.handle, maxAge);
  // These pointers lead into the strings of keys, which must stay in place and unchanged until the
  // call below has returned.
  std::vector<const char*> keyTexts;
  for (const std::string& key : keys) keyTexts.push_back(key.c_str());
  if (ranvik_updater_set_public_keys(updater.handle, keyTexts.data(), static_cast<uint32_t>(keyTexts.size())) !=
      RANVIK_OK) {
    return ReportUsageError(*arguments.command, std::string("--key: ") + ranvik_updater_message(updater.handle));
  }
  ranvik_updater_set_replace_non_database(updater.handle, arguments.Flag("--force") ? 1 : 0);
  ranvik_updater_set_wait_for_turn(updater.handle, arguments.Flag("--no-wait") ? 0 : 1);
  if (arguments.Flag("--check")) return RunCheck(arguments, updater);
  // The redrawn line makes sense only on a terminal; in a log its control sequences would be
  // clutter.
  const bool showProgress =
      platform::StandardErrorIsTerminal() && !arguments.Flag("--json") && !arguments.Flag("--quiet");
  if (showProgress) ranvik_updater_set_progress(updater.handle, ShowProgress, nullptr);

  const int32_t outcome = ranvik_update(updater.handle, db.c_str(), baseUrl.c_str());
  // Wipes the progress line, so that the notes, an error or the summary start on an empty one.
  if (showProgress) std::fputs("\r\x1b[K", stderr);
  ranvik_update_report report;
  // Fetched before the outcome is looked at, because JsonResult prints the report of a failed
  // update too.
  ranvik_updater_report(updater.handle, &report);
  const std::string message = FailureMessage(arguments, outcome, ranvik_updater_message(updater.handle));
  if (arguments.Flag("--json")) {
    return WriteStandardOutput(JsonResult(outcome, report, message)) ? ExitStatusOf(outcome) : kFailure;
  }
  if (outcome != RANVIK_OK) return ReportOutcome(arguments, outcome, message);
  // The routes that failed before the one that worked, as notes.
  for (const std::string& note : Lines(message)) std::fprintf(stderr, "ranvik: note: %s\n", OneLine(note).c_str());
  // The notes above are printed even with --quiet, which leaves out the summary alone.
  if (arguments.Flag("--quiet")) return 0;
  // A summary that cannot be written gives kFailure although the update itself has succeeded and
  // DB stays updated.
  return WriteStandardOutput(OneLine(ResultLine(db, report)) + "\n") ? 0 : kFailure;
}

}  // namespace

// The first list holds the options that take a value, the second the plain flags; RunUpdate and
// its helpers look them up by exactly these long names. The exit statuses in the help describe
// what ExitStatusOf returns, so a change there needs one here.
const Command kUpdateCommand = {
    "update",
    "DB BASE_URL [--key KEY]... [--allow-older] [--max-age DAYS] [--timeout SECONDS] [--max-time SECONDS] [--retries N] [--check] [--no-wait] [-f] [-q] [--json]",
    "take DB to the newest release that the publisher serves under BASE_URL",
    "BASE_URL is where the publisher's web folder is served: BASE_URL/versions.txt\n"
    "names the newest release, BASE_URL/manifest.txt lists the releases. Takes the\n"
    "route with the fewest bytes (the direct patch, the chain of patches or the\n"
    "full copy), checks every step, and replaces DB, whole, only once the newest\n"
    "release has been made and its SHA-256 matches the manifest's; a missing DB is\n"
    "created from the full copy. On any failure DB stays as it was. A file that is\n"
    "no database is replaced only with -f (--force).\n"
    "--key pins the publisher's public key: the one line that ranvik key generate\n"
    "printed, or its release.pub file; give it again for each further key (the old\n"
    "and the new one while the publisher rolls its key over). With a key, only a\n"
    "manifest that it signed (manifest.txt.sig) is taken, and the release comes\n"
    "from that manifest, not from versions.txt: an unsigned manifest, another key's\n"
    "or a signature that does not hold is refused. An older release than DB's is\n"
    "never taken unless --allow-older is given. --max-age refuses a manifest\n"
    "written more than DAYS days ago.\n"
    "Updates of DB take turns: each holds the lock of DB.lock, a file beside DB\n"
    "that stays, and the next one waits for its end; --no-wait fails at once\n"
    "instead (status 75).\n"
    "--check says what the update would download, the route, its files and their\n"
    "bytes, from the manifest and the sizes that the server gives, and changes\n"
    "nothing. --timeout gives up a connection or a download that brings no byte\n"
    "for that many seconds (default 30), or that brings less than 1024 bytes a\n"
    "second over that time; --max-time ends the whole update, DB unchanged, after\n"
    "that many seconds (default 600); --retries tries a failed download again up\n"
    "to N times (default 2). A progress bar shows on a terminal. -q (--quiet)\n"
    "leaves out the summary line, --json prints one JSON object.\n"
    "\n"
    "Exit status:\n"
    "  0   DB is the newest release, changed or not (with --check: the check worked)\n"
    "  1   a failure that a later try would meet again: a bad publication (lists,\n"
    "      patches or full copy), a manifest that the keys refuse, an older release,\n"
    "      DB no database without -f, a local file that cannot be read or written\n"
    "  2   a wrong call: an unknown option, a value out of range, a BASE_URL that\n"
    "      is no http:// or https:// address\n"
    "  75  a failure worth trying again later: a download failed (no connection, a\n"
    "      timeout, an HTTP error), the publisher is in the middle of a release, or\n"
    "      another update of DB holds its turn (--no-wait)\n",
    {"--timeout", "--max-time", "--retries", "--key", "--max-age"},
    {"--check", "--no-wait", "--force", "--quiet", "--json", "--allow-older"},
    2,
    2,
    0,
    RunUpdate,
};

}  // namespace ranvik_cli
