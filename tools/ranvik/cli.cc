#include "tools/ranvik/cli.h"

#include <cstdio>

#include "platform/platform.h"
#include "platform/utf.h"

namespace ranvik_cli {

std::string Arguments::Option(const std::string& name, const std::string& fallback) const {
  const auto found = options.find(name);
  return found == options.end() ? fallback : found->second;
}

int ReportFailure(const std::string& message) {
  std::fprintf(stderr, "ranvik: %s\n", message.c_str());
  return kFailure;
}

bool WriteStandardOutput(const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) return true;
  ReportFailure("cannot write to standard output");
  return false;
}

namespace {

// The formats count their sizes in 32 bits.
constexpr uint64_t kMostInputBytes = UINT32_MAX;

bool ReadOutcome(const std::string& path, const ranvik::Status& read, std::string* error) {
  if (read.ok()) return true;
  *error = read.IsNotFound() ? path + ": no such file" : read.message();
  return false;
}

}  // namespace

bool ReadInputFile(const std::string& path, std::string* bytes, std::string* error) {
  return ReadOutcome(path, platform::ReadWholeFile(platform::Utf16FromUtf8(path), kMostInputBytes, bytes), error);
}

bool ReadInputStart(const std::string& path, size_t count, std::string* start, uint64_t* size, std::string* error) {
  return ReadOutcome(path, platform::ReadFileStart(platform::Utf16FromUtf8(path), count, start, size), error);
}

bool WriteOutputFile(const std::string& path, const void* data, size_t size, std::string* error) {
  const ranvik::Status written = platform::WriteFileAtomically(platform::Utf16FromUtf8(path), {{data, size}});
  if (written.ok()) return true;
  *error = written.message();
  return false;
}

std::unique_ptr<ranvik::RanvikReader> OpenDatabase(const std::string& path, std::string* error) {
  auto reader = std::make_unique<ranvik::RanvikReader>(platform::Utf16FromUtf8(path).c_str());
  if (!reader->IsValid()) {
    *error = path + ": no valid Ranvik database (missing, unreadable, or failing the format's validity rules)";
    return nullptr;
  }
  const ranvik::Status whole = reader->CheckIndexInFile();
  if (whole.ok()) return reader;
  *error = whole.Within(path + ": a damaged Ranvik database").message();
  return nullptr;
}

}  // namespace ranvik_cli
