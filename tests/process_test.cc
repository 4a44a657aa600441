// Starting programs, detached or waited for, with system tools as the programs started.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "tests/support/database_files.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace {

using ranvik_test::FileExists;
using ranvik_test::ReadFile;
using ranvik_test::TempFolder;
using ranvik_test::WaitForFile;
using ranvik_test::Wide;
using ranvik_test::WriteFile;

constexpr double kPatience = 30;  // seconds that a started tool may take

// The value of the field `name` in a /proc status text.
std::string StatusField(const std::string& status, const std::string& name) {
  const size_t at = status.find("\n" + name + ":");
  if (at == std::string::npos) return "";
  const size_t begin = status.find_first_not_of(" \t", at + name.size() + 2);
  return status.substr(begin, status.find('\n', begin) - begin);
}

TEST(ProcessTest, PassesEachArgumentWholeInTheWorkingFolder) {
  TempFolder folder;
  WriteFile(folder.Child("from"), "moved");
  // mv renames in one step, so the target appears complete.
  const std::string target = "a b \"c\" 'd'; e & f $(g) \xE7\x89\x88";
  ASSERT_TRUE(platform::StartDetached(u"/bin/mv", {u"from", Wide(target)}, Wide(folder.path())).ok());
  ASSERT_TRUE(WaitForFile(folder.Child(target), kPatience));
  EXPECT_EQ(ReadFile(folder.Child(target)), "moved");
  EXPECT_FALSE(FileExists(folder.Child("from")));
}

TEST(ProcessTest, StartsOutsideOurSessionWithDefaultSignalsAndLeavesNoChild) {
  TempFolder folder;
  // The caller may ignore a signal (Dropshelf ignores SIGXFSZ); the program must not inherit that.
  const auto earlier = std::signal(SIGXFSZ, SIG_IGN);
  const bool started =
      platform::StartDetached(u"/bin/cp", {u"/proc/self/status", u"copy"}, Wide(folder.path())).ok();
  std::signal(SIGXFSZ, earlier);
  ASSERT_TRUE(started);
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);  // nothing left for us to reap
  EXPECT_EQ(errno, ECHILD);

  ASSERT_TRUE(WaitForFile(folder.Child("copy"), kPatience));
  std::string status;
  // cp writes its small copy in one go; read until the last field is there.
  for (int attempt = 0; attempt < 1000 && StatusField(status, "nonvoluntary_ctxt_switches").empty(); ++attempt) {
    usleep(10000);
    status = ReadFile(folder.Child("copy"));
  }
  EXPECT_NE(StatusField(status, "PPid"), std::to_string(getpid()));
  EXPECT_NE(StatusField(status, "NSsid"), std::to_string(getsid(0)));
  EXPECT_EQ(StatusField(status, "SigIgn"), "0000000000000000");
  EXPECT_EQ(StatusField(status, "SigBlk"), "0000000000000000");
}

TEST(ProcessTest, WaitsForTheProgramInItsWorkingFolderAndGivesItsExitStatus) {
  TempFolder folder;
  const struct {
    std::string script;
    int exitStatus;
  } cases[] = {{"pwd > here; exit 3", 3}, {"pwd > here", 0}, {"pwd > here; kill -KILL $$", -1}};
  for (const auto& c : cases) {
    int exitStatus = 99;
    const ranvik::Status ran =
        platform::RunToCompletion(u"/bin/sh", {u"-c", Wide(c.script)}, Wide(folder.path()), &exitStatus);
    ASSERT_TRUE(ran.ok()) << ran.message();
    EXPECT_EQ(exitStatus, c.exitStatus) << c.script;
    // Written before the program ended, so there once the call returns.
    EXPECT_EQ(ReadFile(folder.Child("here")), folder.path() + "\n") << c.script;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);  // reaped
  }
}

TEST(ProcessTest, ReportsAStartThatFails) {
  TempFolder folder;
  const struct {
    const char* name;
    std::string program;
    std::string workingFolder;
  } cases[] = {
      {"missing program", folder.Child("Difforge"), folder.path()},
      {"missing working folder", "/bin/true", folder.Child("gone")},
  };
  for (const auto& c : cases) {
    int exitStatus = 0;
    for (const ranvik::Status& started :
         {platform::StartDetached(Wide(c.program), {}, Wide(c.workingFolder)),
          platform::RunToCompletion(Wide(c.program), {}, Wide(c.workingFolder), &exitStatus)}) {
      EXPECT_TRUE(started.IsNotFound()) << c.name;
      EXPECT_EQ(started.message(), c.program + ": " + std::strerror(ENOENT)) << c.name;
    }
  }
}

}  // namespace
