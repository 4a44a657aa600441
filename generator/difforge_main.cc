// Difforge OLD NEW: writes the patch between two databases, in either order,
// into the working folder, in its turn among the generators of its program
// folder, and logs the outcome there. Prints nothing; the exit status is
// always 0.
#include <new>
#include <string>
#include <vector>

#include "generator/diff_databases.h"
#include "generator/generator_turn.h"
#include "platform/platform.h"
#include "platform/program_version.h"

namespace {

// Memory that runs out makes no patch, as every other failure does; the
// temporary file of a write under way has removed itself on the way here.
ranvik::Status DiffGuarded(const std::u16string& firstPath, const std::u16string& secondPath) {
  try {
    return ranvik::DiffDatabases(firstPath, secondPath);
  } catch (const std::bad_alloc&) {
    return ranvik::Status::OutOfMemory();
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Under a file-size limit the patch write should fail and leave nothing,
  // rather than end the process with a temporary file behind.
  platform::FailWritesBeyondFileSizeLimit();
  try {
    std::vector<std::u16string> arguments;
    // A command line that cannot be split names no databases: there is nothing to do.
    if (!platform::CommandLineArguments(argc, argv, &arguments).ok()) return 0;
    if (platform::AsksForVersion(arguments)) return platform::PrintVersion("Difforge");
    if (arguments.size() < 3) return 0;
    ranvik::GeneratorTurn turn(arguments);
    const ranvik::Status canWork = turn.CanWork();
    turn.Finish(canWork.ok() ? DiffGuarded(arguments[1], arguments[2]) : canWork);
  } catch (const std::bad_alloc&) {
    // Without the memory for its turn or its log line the run can tell nothing.
  }
  return 0;
}
