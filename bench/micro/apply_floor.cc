// apply_floor OLD PATCH RESULT OUT: the floor of `ranvik patch apply OLD
// PATCH OUT`: the work that no apply can leave out, and nothing else. Reads
// OLD whole, decodes the patch's stream, writes the newer file's bytes to OUT
// as the tool writes a file, and hashes them. RESULT is the file that the
// tool made, read before the clock starts: its bytes stand in for the
// records that a real apply lays out.
//
// Prints the seconds of each step and of all four: read, decode, write,
// hash, total.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "format/patch_format.h"
#include "platform/digest.h"
#include "platform/platform.h"
#include "platform/utf.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t kMostBytes = uint64_t{1} << 30;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

int Fail(const ranvik::Status& status) {
  std::fprintf(stderr, "apply_floor: %s\n", status.message().c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: apply_floor OLD PATCH RESULT OUT\n");
    return 2;
  }
  std::string result;
  ranvik::Status status = platform::ReadWholeFile(platform::Utf16FromUtf8(argv[3]), kMostBytes, &result);
  if (!status.ok()) return Fail(status);

  const std::u16string out = platform::Utf16FromUtf8(argv[4]);
  std::string older;
  std::string patchBytes;
  ranvik::Patch patch;
  std::string digest;
  const std::function<ranvik::Status()> steps[] = {
      [&] {
        RANVIK_RETURN_IF_ERROR(platform::ReadWholeFile(platform::Utf16FromUtf8(argv[1]), kMostBytes, &older));
        return platform::ReadWholeFile(platform::Utf16FromUtf8(argv[2]), kMostBytes, &patchBytes);
      },
      [&] { return ranvik::ReadPatch(patchBytes, &patch); },
      [&] { return platform::WriteFileAtomically(out, {{result.data(), result.size()}}); },
      [&] { return platform::Sha256OfBytes(result, &digest); },
  };
  double total = 0;
  for (const auto& step : steps) {
    const Clock::time_point start = Clock::now();
    status = step();
    if (!status.ok()) return Fail(status);
    const double seconds = Seconds(start);
    std::printf("%.6f ", seconds);
    total += seconds;
  }
  std::printf("%.6f\n", total);
  return 0;
}
