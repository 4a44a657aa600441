#include "platform/program_version.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "ranvik/version.h"

namespace platform {

const char kProgramVersion[] = RANVIK_VERSION;

namespace {

bool AsksFor(const std::vector<std::u16string>& arguments, const std::u16string& option) {
  if (arguments.size() != 2 || arguments[1] != option) return false;
  // Not following links, so that a dangling one is a path as well; an entry
  // whose state cannot be read counts as there.
  std::error_code error;
  return std::filesystem::symlink_status(std::filesystem::path(option), error).type() ==
         std::filesystem::file_type::not_found;
}

}  // namespace

bool AsksForVersion(const std::vector<std::u16string>& arguments) { return AsksFor(arguments, u"--version"); }

bool AsksForHelp(const std::vector<std::u16string>& arguments) { return AsksFor(arguments, u"--help"); }

int PrintVersion(const char* programName) {
  const bool written = std::printf("%s %s\n", programName, kProgramVersion) > 0;
  return std::fflush(stdout) == 0 && written ? 0 : 1;
}

}  // namespace platform
