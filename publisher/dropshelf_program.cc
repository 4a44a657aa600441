#include "publisher/dropshelf_program.h"

#include <cassert>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "format/program_folder.h"
#include "format/release_names.h"
#include "platform/charset.h"
#include "platform/platform.h"
#include "platform/program_version.h"
#include "platform/shared_log.h"
#include "platform/utf.h"
#include "publisher/messages.h"
#include "publisher/operator.h"
#include "publisher/release_driver.h"

namespace ranvik {
namespace {

// What the log says of the run that shows each message.
const struct {
  const char* message;
  const char* outcome;
} kOutcomes[] = {
    {kDropPrompt, "refused, no database"},
    {kDuplicateNotice, "refused, already released"},
    {kSuccessNotice, "released"},
    {kFailureNotice, "failed"},
};

const char* OutcomeOf(const char* gbkText) {
  for (const auto& outcome : kOutcomes) {
    if (outcome.message == gbkText) return outcome.outcome;
  }
  assert(!"every message that a run shows has its outcome in the log");
  return "answered";
}

// The operator at the screen: messages in the message box, the reasons of
// failed steps on standard error, one line each, and one line for the whole
// run in the log of the program folder, where a GUI program's operator finds
// them: the dropped file, its version, the outcome and every reason.
class SystemOperator : public Operator {
 public:
  // No log when `programFolder` is empty, or one that the programs keep no
  // files in (an installed package's: the reasons go to standard error);
  // `arguments` as the command line gives them.
  SystemOperator(const std::u16string& programFolder, const std::vector<std::u16string>& arguments)
      : programFolder_(programFolder),
        logFile_(programFolder.empty() || !platform::CheckFolderIsWritable(programFolder).ok()
                     ? u""
                     : LogFileIn(programFolder)),
        record_("Dropshelf") {
    if (arguments.size() >= 2) record_ += " \"" + platform::Utf8FromUtf16(arguments[1]) + "\"";
  }

  int ShowMessage(const char* gbkText) override {
    const std::string text = gbkText == kFailureNotice ? std::string(gbkText) + "\n" + WhereToLook() : gbkText;
    const Status shown = platform::ShowMessage(text, kCaption);
    record_ += std::string(": ") + OutcomeOf(gbkText) + reasons_;
    if (!shown.ok()) record_ += " (the message could not be shown: " + shown.message() + ")";
    Log();
    return shown.ok() ? 1 : 0;
  }

  void ReportFailure(const char* step, const Status& failure) override {
    std::fprintf(stderr, "Dropshelf: %s %s\n", step, failure.message().c_str());
    reasons_ += (reasons_.empty() ? ": " : "; ") + std::string(step) + " " + failure.message();
  }

  void NoteVersion(uint32_t version) override {
    record_ += " version " + platform::Utf8FromUtf16(VersionName(version));
  }

 private:
  // The line under the failure notice: where the reasons are, or, in a folder
  // that cannot keep them, how to make one that can.
  std::string WhereToLook() const {
    if (programFolder_.empty()) return "The reasons went to standard error.";
    // A program folder has a log exactly when the programs can keep files in it.
    const bool writable = !logFile_.empty();
    const std::u16string& named = writable ? logFile_ : programFolder_;
    std::string path;
    if (!platform::GbkFromUtf8(platform::Utf8FromUtf16(named), &path).ok()) path = "dropshelf.log";
    if (writable) return "The reasons are in " + path;
    return path + " cannot be written; make a program folder of your own with: ranvik init FOLDER";
  }

  void Log() {
    if (logFile_.empty()) return;
    const Status logged = platform::AppendLogLine(logFile_, record_);
    if (!logged.ok()) std::fprintf(stderr, "Dropshelf: cannot log %s\n", logged.message().c_str());
  }

  const std::u16string programFolder_;
  const std::u16string logFile_;
  std::string record_;   // the log line so far
  std::string reasons_;  // ": step reason; step reason" of the failed steps
};

int PrintHelp() {
  const bool written = std::fputs(
      "usage: Dropshelf NEW.dat\n"
      "       Dropshelf --version\n\n"
      "Releases the Ranvik database NEW.dat, dropped onto the program, from the\n"
      "program folder: archives it in dat/, lists it in versions.ini, publishes the\n"
      "list, the manifest and the full copies in web/, and starts one Difforge per\n"
      "version that was listed. Answers with one message; the exit status is the\n"
      "message's result (1 once it is closed). Every run appends a line to\n"
      "dropshelf.log in the program folder. For scripts, ranvik release makes the\n"
      "same release with English lines and telling exit statuses.\n",
      stdout) >= 0;
  return std::fflush(stdout) == 0 && written ? 0 : 1;
}

}  // namespace

int RunDropshelf(int argc, char** argv) {
  // Under a file-size limit a write should fail, and be undone, rather than
  // end the run halfway.
  platform::FailWritesBeyondFileSizeLimit();
  std::vector<std::u16string> arguments;
  const Status split = platform::CommandLineArguments(argc, argv, &arguments);
  if (platform::AsksForVersion(arguments)) return platform::PrintVersion("Dropshelf");
  if (platform::AsksForHelp(arguments)) return PrintHelp();
  ProgramFile program;
  program.found = platform::RunningProgramPath(&program.path);
  // Without its own folder the run has no log; the release says why.
  std::u16string programFolder;
  const bool located = program.found.ok() && FolderOfProgramFile(program.path, &programFolder).ok();
  SystemOperator theOperator(located ? programFolder : u"", arguments);
  // Without its arguments the run asks for a database, as it does when none was dropped.
  if (!split.ok()) theOperator.ReportFailure("cannot split", split);
  try {
    return RunRelease(arguments, program, &theOperator);
  } catch (const std::bad_alloc&) {
    // Memory that ran out ends the run as a failed step does: the files that
    // it was writing have removed themselves on the way here, and a release
    // already begun is finished or undone by the next run.
    const std::string dropped = arguments.size() >= 2 ? platform::Utf8FromUtf16(arguments[1]) : "";
    theOperator.ReportFailure("cannot release", Status::OutOfMemory(dropped, "not enough memory"));
    return theOperator.ShowMessage(kFailureNotice);
  }
}

}  // namespace ranvik
