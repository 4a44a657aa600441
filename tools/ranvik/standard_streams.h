// Standard input and output where a subcommand reads or writes a file: the
// path "-" names them, as in the tools operators know.
//
// Standard input can be read once per run. One thread at a time.
#ifndef RANVIK_TOOLS_RANVIK_STANDARD_STREAMS_H_
#define RANVIK_TOOLS_RANVIK_STANDARD_STREAMS_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/status.h"

namespace ranvik_cli {

// True for "-".
bool IsStandardStream(const std::string& path);

// How messages name a file: "standard input" or "standard output" for "-".
std::string InputName(const std::string& path);
std::string OutputName(const std::string& path);

// The rest of standard input, bytes as they come; fails with the reason,
// also when it holds more than `sizeLimit` bytes (TooLarge).
ranvik::Status ReadStandardInput(uint64_t sizeLimit, std::string* bytes);

// The next line of standard input without its LF; *got false at the end of
// the input. Fails when the input cannot be read.
ranvik::Status ReadStandardInputLine(std::string* line, bool* got);

// Writes bytes to standard output and flushes it; fails with the reason.
ranvik::Status WriteStandardOutputBytes(const void* data, size_t size);

}  // namespace ranvik_cli

#endif  // RANVIK_TOOLS_RANVIK_STANDARD_STREAMS_H_
