// Dropshelf on Windows: a GUI program without a window of its own, entered
// through the wide wWinMain; the arguments come from the wide command line.
#include <windows.h>

#include "publisher/dropshelf_program.h"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/, int /*show*/) {
  return ranvik::RunDropshelf(0, nullptr);
}
