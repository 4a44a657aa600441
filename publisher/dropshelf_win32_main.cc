// Dropshelf on Windows: a GUI program without a window of its own, entered
// through the wide wWinMain; the arguments come from the wide command line.
#include <windows.h>

#include "platform/platform.h"
#include "publisher/release_driver.h"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/, int /*show*/) {
  return ranvik::RunRelease(platform::CommandLineArguments(0, nullptr), platform::RunningProgramPath());
}
