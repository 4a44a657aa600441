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
bool ClaimStandardInput(std::string* error) {
  static bool claimed = false;
  if (!claimed) return claimed = true;
  *error = "standard input: read already by another argument";
  return false;
}

}  // namespace

bool IsStandardStream(const std::string& path) { return path == "-"; }

std::string InputName(const std::string& path) { return IsStandardStream(path) ? "standard input" : path; }

std::string OutputName(const std::string& path) { return IsStandardStream(path) ? "standard output" : path; }

bool ReadStandardInput(uint64_t sizeLimit, std::string* bytes, std::string* error) {
  if (!ClaimStandardInput(error)) return false;
  bytes->clear();
  char buffer[1 << 16];
  size_t got;
  errno = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
    if (got > sizeLimit - bytes->size()) {
      *error = "standard input: larger than the " + std::to_string(sizeLimit) + " bytes it may hold";
      return false;
    }
    bytes->append(buffer, got);
  }
  if (!std::ferror(stdin)) return true;
  *error = "standard input: cannot be read: " + StreamError();
  return false;
}

bool ReadStandardInputLine(std::string* line, std::string* error) {
  line->clear();
  errno = 0;
  int c;
  while ((c = std::getc(stdin)) != EOF) {
    if (c == '\n') return true;
    line->push_back(static_cast<char>(c));
  }
  if (std::ferror(stdin)) {
    *error = "standard input: cannot be read: " + StreamError();
    return false;
  }
  return !line->empty();
}

bool WriteStandardOutputBytes(const void* data, size_t size, std::string* error) {
  errno = 0;
  if (std::fwrite(data, 1, size, stdout) == size && std::fflush(stdout) == 0) return true;
  *error = "standard output: cannot be written: " + StreamError();
  return false;
}

}  // namespace ranvik_cli
