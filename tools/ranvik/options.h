// How a subcommand's words are read, in the manner of the tools operators
// know: options anywhere among the arguments, "--name value" or
// "--name=value" for an option with a value, "-f" for --force, "-q" for
// --quiet, "-h" or "--help" for the help, "--" to end the options (what
// follows is an argument even if it starts with '-'), and "-" as an argument
// for standard input or output.
#ifndef RANVIK_TOOLS_RANVIK_OPTIONS_H_
#define RANVIK_TOOLS_RANVIK_OPTIONS_H_

#include <string>
#include <vector>

#include "tools/ranvik/cli.h"

namespace ranvik_cli {

enum class Parsed {
  kRun,    // *arguments holds the call
  kHelp,   // the help was asked for
  kWrong,  // a usage error, which *wrong says (an unknown option with the nearest known one)
};

Parsed ParseArguments(const Command& command, const std::vector<std::string>& words, Arguments* arguments,
                      ranvik::Status* wrong);

}  // namespace ranvik_cli

#endif  // RANVIK_TOOLS_RANVIK_OPTIONS_H_
