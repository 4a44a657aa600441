#include "generator/generator_turn.h"

#include <algorithm>
#include <thread>

#include "format/program_folder.h"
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
  RANVIK_RETURN_IF_ERROR(platform::CreateFolder(TurnFolderIn(programFolder)));
  return platform::FileLock::AcquireAny(TurnFilesIn(programFolder, TurnCount()), kTurnPatience, turn);
}

}  // namespace

GeneratorTurn::GeneratorTurn(const std::vector<std::u16string>& arguments) : record_("Difforge") {
  for (size_t k = 1; k < arguments.size() && k <= 2; ++k) record_ += " " + Quoted(arguments[k]);
  taken_ = FindProgramFolder(&programFolder_);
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
}

}  // namespace ranvik
