/*
 * Maps the path "-" to the process's standard streams and turns stdio failures into a Status.
 * ReadStandardInput takes the one claim on the input before it reads; ReadStandardInputLine takes
 * none, so it can be called line after line. Each operation clears errno first, so that
 * StreamError does not report the reason of an earlier, unrelated call.
 */
#include "tools/ranvik/standard_streams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ranvik_cli {
namespace {

// The reason of the last failed stdio call.
std::string StreamError() { return errno != 0 ? std::strerror(errno) : "an input or output error"; }

// Standard input is read by one call only: a second reader would find it
// empty, and take that for an empty file.
ranvik::Status ClaimStandardInput() {
  static bool claimed = false;
  if (claimed) return ranvik::Status::InvalidArgument("standard input", "read already by another argument");
  claimed = true;
  return ranvik::Status::OK();
}

ranvik::Status Unreadable() { return ranvik::Status::IOError("standard input", "cannot be read: " + StreamError()); }

}  // namespace

bool IsStandardStream(const std::string& path) { return path == "-"; }

std::string InputName(const std::string& path) { return IsStandardStream(path) ? "standard input" : path; }

std::string OutputName(const std::string& path) { return IsStandardStream(path) ? "standard output" : path; }

ranvik::Status ReadStandardInput(uint64_t sizeLimit, std::string* bytes) {
  RANVIK_RETURN_IF_ERROR(ClaimStandardInput());
  bytes->clear();
  char buffer[1 << 16];
  size_t got;
  errno = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
    // Compares with the room left instead of adding up: bytes never holds more than sizeLimit, so
    // the subtraction cannot wrap, while a sum could for a huge limit. Exactly sizeLimit bytes
    // still pass.
    if (got > sizeLimit - bytes->size()) {
      return ranvik::Status::TooLarge("standard input",
                                      "larger than the " + std::to_string(sizeLimit) + " bytes it may hold");
    }
    bytes->append(buffer, got);
  }
  return std::ferror(stdin) ? Unreadable() : ranvik::Status::OK();
}

ranvik::Status ReadStandardInputLine(std::string* line, bool* got) {
  line->clear();
  errno = 0;
  int c;
  while ((c = std::getc(stdin)) != EOF) {
    if (c == '\n') {
      *got = true;
      return ranvik::Status::OK();
    }
    line->push_back(static_cast<char>(c));
  }
  *got = !line->empty();
  // A last line without an LF counts as a line; only an end of input right at the start gives *got
  // false.
  return std::ferror(stdin) ? Unreadable() : ranvik::Status::OK();
}

ranvik::Status WriteStandardOutputBytes(const void* data, size_t size) {
  errno = 0;
  if (std::fwrite(data, 1, size, stdout) == size && std::fflush(stdout) == 0) return ranvik::Status::OK();
  return ranvik::Status::IOError("standard output", "cannot be written: " + StreamError());
}

}  // namespace ranvik_cli
