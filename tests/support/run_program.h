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
  uint64_t peakResidentBytes = 0;  // the most memory it held at once, as the kernel counts it (POSIX)
};

// Runs `program` with `arguments` in `workingFolder` (empty: the current one)
// and waits for it. `environment` entries ("NAME=value") are added to ours.
// Its standard input is empty.
ProgramOutcome RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& workingFolder = "",
                          const std::vector<std::string>& environment = {});

// As RunProgram, with every file that the program writes limited to
// `fileSizeLimit` bytes. The program starts with SIGXFSZ at its default
// action, which ends it at the first write beyond the limit unless it lets
// such writes fail (EFBIG) itself. POSIX only.
ProgramOutcome RunProgramWithFileSizeLimit(const std::string& program, const std::vector<std::string>& arguments,
                                           const std::string& workingFolder,
                                           const std::vector<std::string>& environment, uint64_t fileSizeLimit);

// As RunProgram, with the program's address space limited to `bytes`
// (RLIMIT_AS), so that an allocation beyond it fails. Sanitizers reserve far
// more address space than any such limit allows, so tests that use this skip
// themselves in a sanitized build (see kSanitizedBuild). POSIX only.
ProgramOutcome RunProgramWithMemoryLimit(const std::string& program, const std::vector<std::string>& arguments,
                                         const std::string& workingFolder,
                                         const std::vector<std::string>& environment, uint64_t bytes);

// Waits, up to `seconds`, until no process works in `folder` (as a generator
// that Dropshelf started works in its patch folder); true when none does.
// POSIX only.
bool WaitUntilNoProcessWorksIn(const std::string& folder, double seconds);
// The other way: until some process works in `folder`. POSIX only.
bool WaitUntilAProcessWorksIn(const std::string& folder, double seconds);

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitizedBuild = true;
#else
constexpr bool kSanitizedBuild = false;
#endif
#else
constexpr bool kSanitizedBuild = false;
#endif

// The character set of the terminal that a program shows its texts on:
// UTF-8, or ASCII, which lacks every Chinese character.
enum class TerminalCharset { kUtf8, kAscii };

// As RunProgram, with the program's terminal in `charset`: on POSIX the
// character set of its locale, on Windows the output code page of its console.
// `standardInput` is its standard input, and the `environment` entries are
// added after those that choose the terminal.
ProgramOutcome RunProgramOnTerminal(const std::string& program, const std::vector<std::string>& arguments,
                                    const std::string& workingFolder, TerminalCharset charset,
                                    const std::string& standardInput = "",
                                    const std::vector<std::string>& environment = {});

// The environment entries under which our programs show their messages on
// standard output as "caption：text" (UTF-8): on POSIX no graphical session and
// a UTF-8 terminal; on Windows none, as RunProgram records the real boxes so.
std::vector<std::string> MessagesOnOutput();

// Waits, up to `seconds`, until `path` exists; true when it does.
bool WaitForFile(const std::string& path, double seconds);

}  // namespace ranvik_test

#endif  // RANVIK_TESTS_SUPPORT_RUN_PROGRAM_H_
