// Dropshelf NEW.dat: releases a database dropped onto the program and answers
// with one message; the exit status is the message's result.
#include <csignal>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/program_version.h"
#include "publisher/release_driver.h"

int main(int argc, char** argv) {
#ifdef SIGXFSZ
  // Under a file-size limit a write should fail, and be undone, rather than
  // end the run halfway.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  const std::vector<std::u16string> arguments = platform::CommandLineArguments(argc, argv);
  if (platform::AsksForVersion(arguments)) return platform::PrintVersion("Dropshelf");
  return ranvik::RunRelease(arguments, platform::RunningProgramPath());
}
