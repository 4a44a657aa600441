// Runs a program of ours for an end-to-end test and collects its outcome.
#ifndef RANVIK_TESTS_SUPPORT_RUN_PROGRAM_H_
#define RANVIK_TESTS_SUPPORT_RUN_PROGRAM_H_

#include <cstdint>
#include <string>
#include <vector>

namespace ranvik_test {

struct ProgramOutcome {
  int exitStatus;  // -1 when it did not exit normally
  std::string standardOutput;
  std::string standardError;
};

// Runs `program` with `arguments` in `workingFolder` (empty: the current one)
// and waits for it. `environment` entries ("NAME=value") are added to ours.
// Its standard input is empty.
ProgramOutcome RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& workingFolder = "",
                          const std::vector<std::string>& environment = {});

// As RunProgram, with `standardInput` as the program's standard input (which
// RunProgram leaves empty).
ProgramOutcome RunProgramWithInput(const std::string& program, const std::vector<std::string>& arguments,
                                   const std::string& standardInput, const std::string& workingFolder = "",
                                   const std::vector<std::string>& environment = {});

// As RunProgram, with every file that the program writes limited to
// `fileSizeLimit` bytes. SIGXFSZ is ignored in the program, so that a write
// beyond the limit fails (EFBIG) rather than ending it. POSIX only.
ProgramOutcome RunProgramWithFileSizeLimit(const std::string& program, const std::vector<std::string>& arguments,
                                           const std::string& workingFolder,
                                           const std::vector<std::string>& environment, uint64_t fileSizeLimit);

// The environment entries under which our programs show their messages on
// standard output as "caption：text" (UTF-8): on POSIX no graphical session and
// a UTF-8 terminal; on Windows none, as RunProgram records the real boxes so.
std::vector<std::string> MessagesOnOutput();

// Waits, up to `seconds`, until `path` exists; true when it does.
bool WaitForFile(const std::string& path, double seconds);

}  // namespace ranvik_test

#endif  // RANVIK_TESTS_SUPPORT_RUN_PROGRAM_H_
