#include "publisher/dropshelf_program.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/program_version.h"
#include "publisher/messages.h"
#include "publisher/operator.h"
#include "publisher/release_driver.h"

namespace ranvik {
namespace {

// The operator at the screen: messages in the message box, the reasons of
// failed steps on standard error, one line each.
class SystemOperator : public Operator {
 public:
  int ShowMessage(const char* gbkText) override { return platform::ShowMessage(gbkText, kCaption).ok() ? 1 : 0; }

  void ReportFailure(const char* step, const Status& failure) override {
    std::fprintf(stderr, "Dropshelf: %s %s\n", step, failure.message().c_str());
  }
};

}  // namespace

int RunDropshelf(int argc, char** argv) {
  // Under a file-size limit a write should fail, and be undone, rather than
  // end the run halfway.
  platform::FailWritesBeyondFileSizeLimit();
  SystemOperator theOperator;
  std::vector<std::u16string> arguments;
  const Status split = platform::CommandLineArguments(argc, argv, &arguments);
  // Without its arguments the run asks for a database, as it does when none was dropped.
  if (!split.ok()) theOperator.ReportFailure("cannot split", split);
  if (platform::AsksForVersion(arguments)) return platform::PrintVersion("Dropshelf");
  ProgramFile program;
  program.found = platform::RunningProgramPath(&program.path);
  return RunRelease(arguments, program, &theOperator);
}

}  // namespace ranvik
