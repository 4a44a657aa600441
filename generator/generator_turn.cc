#include "generator/generator_turn.h"

#include <algorithm>
#include <thread>

#include "format/program_folder.h"
#include "format/release_names.h"
#include "platform/platform.h"
#include "platform/shared_log.h"
#include "platform/utf.h"

namespace ranvik {
namespace {

// How long a generator waits for a turn, in seconds: a turn is the diff of
// two databases, which takes seconds, so an hour of turns held means
// generators that hang, and this one gives up rather than wait for ever.
constexpr double kTurnPatience = 3600;

// One turn per processor, and one when the count is unknown.
unsigned TurnCount() { return std::max(1u, std::thread::hardware_concurrency()); }

std::string Quoted(const std::u16string& text) { return "\"" + platform::Utf8FromUtf16(text) + "\""; }

Status FindProgramFolder(std::u16string* folder) {
  std::u16string program;
  RANVIK_RETURN_IF_ERROR(platform::RunningProgramPath(&program));
  return FolderOfProgramFile(program, folder);
}

Status TakeTurn(const std::u16string& programFolder, platform::FileLock* turn) {
  return platform::FileLock::AcquireAny(TurnFilesIn(programFolder, TurnCount()), kTurnPatience, turn);
}

// The pair lock of a run between two archives of dat/, as a release and the
// repair start it (by their archives' names); a run between other files has none.
Status LockPair(const std::u16string& programFolder, const std::vector<std::u16string>& arguments,
                platform::FileLock* pair) {
  uint32_t versions[2] = {0, 0};
  for (size_t k = 0; k < 2; ++k) {
    const std::u16string& path = arguments[k + 1];
    const size_t separator = path.find_last_of(u"/\\");
    if (!VersionOfArchiveName(path.substr(separator == std::u16string::npos ? 0 : separator + 1), &versions[k])) {
      return Status::OK();
    }
  }
  return platform::FileLock::Acquire(PatchLockFileIn(programFolder, versions[0], versions[1]), kTurnPatience, pair);
}

}  // namespace

GeneratorTurn::GeneratorTurn(const std::vector<std::u16string>& arguments) : record_("Difforge") {
  for (size_t k = 1; k < arguments.size() && k <= 2; ++k) record_ += " " + Quoted(arguments[k]);
  taken_ = FindProgramFolder(&programFolder_);
  if (taken_.ok()) taken_ = platform::CreateFolder(TurnFolderIn(programFolder_));
  if (taken_.ok() && arguments.size() >= 3) taken_ = LockPair(programFolder_, arguments, &pair_);
  if (taken_.ok()) taken_ = TakeTurn(programFolder_, &turn_);
}

Status GeneratorTurn::CanWork() const {
  return taken_.code() == Status::Code::kTryLater ? taken_.Within("gave up waiting for a turn") : Status::OK();
}

void GeneratorTurn::Finish(const Status& outcome) {
  std::string line = record_ + (outcome.ok() ? ": patch written" : ": no patch: " + outcome.message());
  if (!taken_.ok() && CanWork().ok()) line += " (worked without a turn: " + taken_.message() + ")";
  // Nothing can be shown of a log that cannot be written: Difforge prints nothing.
  if (!programFolder_.empty()) platform::AppendLogLine(LogFileIn(programFolder_), line);
  turn_.Release();
  pair_.Release();
}

}  // namespace ranvik
