// Dropshelf as a program: the release run of this process's own command line,
// with the operator answered through the message box and standard error.
// Both entry points (main, and wWinMain on Windows) are this one call.
#ifndef RANVIK_PUBLISHER_DROPSHELF_PROGRAM_H_
#define RANVIK_PUBLISHER_DROPSHELF_PROGRAM_H_

namespace ranvik {

// Returns the exit status: the result of the one message shown.
int RunDropshelf(int argc, char** argv);

}  // namespace ranvik

#endif  // RANVIK_PUBLISHER_DROPSHELF_PROGRAM_H_
