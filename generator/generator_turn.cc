#include "generator/generator_turn.h"

#include <algorithm>
#include <thread>

#include "format/program_folder.h"
#include "platform/platform.h"
#include "platform/shared_log.h"
#include "platform/utf.h"

namespace ranvik {
namespace {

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
  return platform::FileLock::AcquireAny(TurnFilesIn(programFolder, TurnCount()), turn);
}

}  // namespace

GeneratorTurn::GeneratorTurn(const std::vector<std::u16string>& arguments) : record_("Difforge") {
  for (size_t k = 1; k < arguments.size() && k <= 2; ++k) record_ += " " + Quoted(arguments[k]);
  taken_ = FindProgramFolder(&programFolder_);
  if (taken_.ok()) taken_ = TakeTurn(programFolder_, &turn_);
}

void GeneratorTurn::Finish(const Status& outcome) {
  std::string line = record_ + (outcome.ok() ? ": patch written" : ": no patch: " + outcome.message());
  if (!taken_.ok()) line += " (worked without a turn: " + taken_.message() + ")";
  // Nothing can be shown of a log that cannot be written: Difforge prints nothing.
  if (!programFolder_.empty()) platform::AppendLogLine(LogFileIn(programFolder_), line);
  turn_.Release();
}

}  // namespace ranvik
