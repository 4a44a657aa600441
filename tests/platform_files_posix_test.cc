// The permissions of the files that the platform layer writes on POSIX
// systems. What we publish is read by others, a web server running as another
// user among them, so a new file gets what a plain creation gives (0666 less
// the umask), never the private mode of a temporary file.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/platform.h"
#include "tests/support/database_files.h"
#include "tests/support/temp_folder.h"

namespace ranvik_test {
namespace {

TEST(PlatformFilesPosixTest, NewFilesGetThePlainModeUnderTheUmask) {
  TempFolder folder;
  const std::u16string source = Wide(folder.Child("source"));
  WriteFile(folder.Child("source"), "bytes");
  const struct {
    const char* name;
    std::function<ranvik::Status(const std::u16string&)> make;
  } ways[] = {
      {"written", [](const std::u16string& to) { return platform::WriteFileAtomically(to, {{"x", 1}}); }},
      {"copied over", [&](const std::u16string& to) { return platform::CopyFileReplacing(source, to); }},
      {"written anew", [](const std::u16string& to) { return platform::WriteFileNoReplace(to, {{"x", 1}}); }},
  };
  const struct {
    mode_t umask;
    unsigned mode;
  } masks[] = {{022, 0644}, {027, 0640}, {002, 0664}};
  for (const auto& mask : masks) {
    const mode_t earlier = umask(mask.umask);
    for (const auto& way : ways) {
      const std::string path = folder.Child(std::string(way.name) + " " + std::to_string(mask.umask));
      const ranvik::Status made = way.make(Wide(path));
      ASSERT_TRUE(made.ok()) << made.message();
      EXPECT_EQ(FileMode(path), mask.mode) << way.name << " under umask 0" << std::oct << mask.umask;
    }
    umask(earlier);
  }
}

}  // namespace
}  // namespace ranvik_test
