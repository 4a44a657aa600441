// Dropshelf on Windows: a GUI program without a window of its own, entered
// through the wide wWinMain; the arguments come from the wide command line.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/program_version.h"
#include "publisher/release_driver.h"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/, int /*show*/) {
  const std::vector<std::u16string> arguments = platform::CommandLineArguments(0, nullptr);
  if (platform::AsksForVersion(arguments)) return platform::PrintVersion("Dropshelf");
  return ranvik::RunRelease(arguments, platform::RunningProgramPath());
}
