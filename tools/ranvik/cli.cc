#include "tools/ranvik/cli.h"

#include <cstdio>
#include <utility>

#include "platform/platform.h"
#include "platform/standard_streams.h"
#include "platform/utf.h"
#include "tools/ranvik/standard_streams.h"
#include "tools/ranvik/terminal_text.h"

namespace ranvik_cli {

std::string Arguments::Option(const std::string& name, const std::string& fallback) const {
  const auto found = options.find(name);
  return found == options.end() ? fallback : found->second;
}

std::string CommandUsage(const Command& command) {
  return std::string("usage: ranvik ") + command.name + " " + command.usage + "\n";
}

int ReportFailure(const std::string& message) {
  std::fprintf(stderr, "ranvik: %s\n", OneLine(message).c_str());
  return kFailure;
}

int ReportUsageError(const Command& command, const std::string& message) {
  std::fprintf(stderr, "ranvik %s: %s\n%s", command.name, OneLine(message).c_str(), CommandUsage(command).c_str());
  return kUsageError;
}

bool ReportSummary(const Arguments& arguments, const std::string& outPath, const std::string& text) {
  if (arguments.Flag("--quiet")) return true;
  const std::string line = OneLine(text) + "\n";
  if (!IsStandardStream(outPath)) return WriteStandardOutput(line);
  std::fputs(line.c_str(), stderr);
  return true;
}

bool WriteStandardOutput(const std::string& text, bool flush) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && (!flush || std::fflush(stdout) == 0)) {
    return true;
  }
  ReportFailure("cannot write to standard output");
  return false;
}

namespace {

// The formats count their sizes in 32 bits.
constexpr uint64_t kMostInputBytes = UINT32_MAX;

// A read's failure, "PATH: no such file" for a missing file.
ranvik::Status ReadOutcome(const std::string& path, const ranvik::Status& read) {
  return read.IsNotFound() ? ranvik::Status::NotFound(path, "no such file") : read;
}

}  // namespace

ranvik::Status ReadInputFile(const std::string& path, std::string* bytes) {
  if (IsStandardStream(path)) return ReadStandardInput(kMostInputBytes, bytes);
  return ReadOutcome(path, platform::ReadWholeFile(platform::Utf16FromUtf8(path), kMostInputBytes, bytes));
}

ranvik::Status ReadInputStart(const std::string& path, size_t count, std::string* start, uint64_t* size) {
  return ReadOutcome(path, platform::ReadFileStart(platform::Utf16FromUtf8(path), count, start, size));
}

namespace {

// The write without --force: the temporary file's move refuses to replace
// anything, so that no file that appears meanwhile is replaced either. What
// stands at the name afterwards only words the refusal, or is a device (the
// null device, a terminal), which takes the bytes in place and replaces no file.
ranvik::Status WriteNoReplace(const std::string& path, const void* data, size_t size) {
  const std::u16string file = platform::Utf16FromUtf8(path);
  const ranvik::Status written = platform::WriteFileNoReplace(file, {{data, size}});
  bool exists = false;
  if (written.ok() || !platform::Exists(file, &exists).ok() || !exists) return written;
  if (platform::FindPlainFile(file).ok()) {
    return ranvik::Status::InvalidArgument(path, "exists already; -f (--force) replaces it");
  }
  return platform::WriteFileAtomically(file, {{data, size}});
}

}  // namespace

ranvik::Status WriteOutputFile(const Arguments& arguments, const std::string& path, const void* data, size_t size) {
  if (IsStandardStream(path)) {
    if (!platform::StandardOutputIsTerminal()) return WriteStandardOutputBytes(data, size);
    return ranvik::Status::InvalidArgument(
        "", "standard output is a terminal, which binary output would garble: redirect it to a file or a pipe");
  }
  return arguments.Flag("--force") ? platform::WriteFileAtomically(platform::Utf16FromUtf8(path), {{data, size}})
                                   : WriteNoReplace(path, data, size);
}

ranvik::Status OpenDatabase(const std::string& path, std::unique_ptr<ranvik::RanvikReader>* reader) {
  if (IsStandardStream(path)) {
    std::string bytes;
    RANVIK_RETURN_IF_ERROR(ReadStandardInput(kMostInputBytes, &bytes));
    return ranvik::RanvikReader::OpenBytes(std::move(bytes), InputName(path), reader);
  }
  // An operator's files may change while they are read: they are read
  // whole, not mapped.
  return ReadOutcome(path, ranvik::RanvikReader::Open(platform::Utf16FromUtf8(path), ranvik::FileAccess::kRead, reader));
}

ranvik::Status ProgramFolderArgument(const std::string& argument, std::u16string* folder) {
  RANVIK_RETURN_IF_ERROR(platform::FullPath(platform::Utf16FromUtf8(argument), folder));
  if (folder->back() != platform::kPathSeparator && folder->back() != u'/') *folder += platform::kPathSeparator;
  return ranvik::Status::OK();
}

}  // namespace ranvik_cli
