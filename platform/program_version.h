// What our programs answer to --version: "NAME VERSION" on standard output,
// with the one version number of the project.
#ifndef RANVIK_PLATFORM_PROGRAM_VERSION_H_
#define RANVIK_PLATFORM_PROGRAM_VERSION_H_

#include <string>
#include <vector>

namespace platform {

extern const char kProgramVersion[];  // "1.0.0"

// True when a program whose arguments are paths is asked for its version:
// "--version" is its sole argument and nothing of that name exists in the
// working folder, so that every file that worked as a path still does.
bool AsksForVersion(const std::vector<std::u16string>& arguments);

// The same for "--help".
bool AsksForHelp(const std::vector<std::u16string>& arguments);

// Prints "NAME VERSION" and a newline to standard output; returns the exit
// status, 1 when it could not be written.
int PrintVersion(const char* programName);

}  // namespace platform

#endif  // RANVIK_PLATFORM_PROGRAM_VERSION_H_
