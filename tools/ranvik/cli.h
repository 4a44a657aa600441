// What every subcommand of the ranvik tool shares: its description for the
// dispatcher, its parsed arguments, and the ways it reads inputs, writes
// outputs and reports errors.
#ifndef RANVIK_TOOLS_RANVIK_CLI_H_
#define RANVIK_TOOLS_RANVIK_CLI_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "database/ranvik_reader.h"

namespace ranvik_cli {

constexpr int kFailure = 1;
constexpr int kUsageError = 2;
constexpr size_t kAnyCount = static_cast<size_t>(-1);

struct Command;

struct Arguments {
  const Command* command = nullptr;
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;  // "--date" -> "2026-12-20", the last one given
  std::map<std::string, std::vector<std::string>> allValues;  // of an option that may be repeated, in order
  std::set<std::string> flags;                 // "--force", also when given as "-f"

  // The value of an option, or `fallback` when it was not given.
  std::string Option(const std::string& name, const std::string& fallback) const;
  bool Flag(const std::string& name) const { return flags.count(name) != 0; }
};

struct Command {
  const char* name;         // "build", "patch apply"
  const char* usage;        // what follows the name
  const char* summary;      // one line for the list of subcommands
  const char* description;  // the rest of its --help
  std::vector<std::string> valueOptions;
  std::vector<std::string> flagOptions;  // long names; see options.h for the short ones
  size_t minArguments;
  size_t maxArguments;  // kAnyCount for no limit
  size_t fileInputs;    // how many leading arguments name files to read; at most one may be "-"
  int (*run)(const Arguments&);
};

// "usage: ranvik NAME USAGE\n".
std::string CommandUsage(const Command& command);

// Prints "ranvik: message" to standard error, on one line (see OneLine);
// returns kFailure.
int ReportFailure(const std::string& message);

// Prints "ranvik NAME: message" and the usage to standard error; returns
// kUsageError.
int ReportUsageError(const Command& command, const std::string& message);

// The summary line of a subcommand that writes `outPath`: on standard output,
// or on standard error when standard output carries the file itself; nothing
// with --quiet. False (reported) when it cannot be written.
bool ReportSummary(const Arguments& arguments, const std::string& outPath, const std::string& text);

// Writes to standard output; false (with the reason reported) when it fails.
// Without `flush` the text may wait in the buffer, for output line by line.
bool WriteStandardOutput(const std::string& text, bool flush = true);

// Whole-file input of a plain file under 4 GiB, as every file of the formats
// that the tool reads is, "-" for standard input; fails with "PATH: reason".
ranvik::Status ReadInputFile(const std::string& path, std::string* bytes);

// The first `count` bytes of a plain file (not "-") and its size, for a look
// at its header before it is read whole; fails with "PATH: reason".
ranvik::Status ReadInputStart(const std::string& path, size_t count, std::string* start, uint64_t* size);

// Writes the output file whole or not at all: on failure no part of it is
// left and an earlier file of that name stays as it was. Without --force it
// replaces nothing: the file takes its name only if the name is free at that
// moment, so that an output replaces no file by mistake ("PATH: exists
// already"). A device takes the bytes in place and needs no --force; "-"
// writes to standard output, unless that is a terminal.
ranvik::Status WriteOutputFile(const Arguments& arguments, const std::string& path, const void* data, size_t size);

// A reader on the database at `path`, "-" for one on standard input; fails
// with "PATH: reason" (the open's refusal).
ranvik::Status OpenDatabase(const std::string& path, std::unique_ptr<ranvik::RanvikReader>* reader);

// The program folder named by `argument` as a full path with its closing
// separator, as Dropshelf knows its own: the generator runs in a patch folder
// and is handed paths of dat/.
ranvik::Status ProgramFolderArgument(const std::string& argument, std::u16string* folder);

}  // namespace ranvik_cli

#endif  // RANVIK_TOOLS_RANVIK_CLI_H_
