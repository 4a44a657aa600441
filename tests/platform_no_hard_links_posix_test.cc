// Writes that must not replace, on a file system without hard links: a FAT
// image (mkfs.vfat) mounted through FUSE (fusefat), where link() fails and
// renameat2 knows no RENAME_NOREPLACE, so that the move is the check and
// rename under the folder's lock. Skipped, with the reason, where the image
// cannot be made or mounted (the tools missing, no /dev/fuse).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "tests/support/database_files.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace ranvik_test {
namespace {

constexpr char kMakeFat[] = "/usr/sbin/mkfs.vfat";
constexpr char kFuseFat[] = "/usr/bin/fusefat";
constexpr char kFuseUnmount[] = "/usr/bin/fusermount";

class PlatformNoHardLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {kMakeFat, kFuseFat, kFuseUnmount}) {
      if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is missing: tools/setup.sh test installs it";
    }
    if (access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "/dev/fuse cannot be used here";
    const ProgramOutcome made = RunProgram(kMakeFat, {"-C", image_, "8192"});
    ASSERT_EQ(made.exitStatus, 0) << made.standardError;
    ASSERT_EQ(mkdir(mount_.c_str(), 0755), 0);
    const ProgramOutcome mounted = RunProgram(kFuseFat, {"-o", "rw+", image_, mount_});
    if (mounted.exitStatus != 0) GTEST_SKIP() << "fusefat cannot mount the image: " << mounted.standardError;
    mounted_ = true;
    // What the test is about: this file system gives no file a second name.
    WriteFile(At("probe"), "x");
    ASSERT_NE(link(At("probe").c_str(), At("probe2").c_str()), 0);
    ASSERT_EQ(unlink(At("probe").c_str()), 0);
  }
  void TearDown() override {
    if (!mounted_) return;
    EXPECT_EQ(RunProgram(kFuseUnmount, {"-u", mount_}).exitStatus, 0);
  }

  std::string At(const std::string& name) const { return mount_ + "/" + name; }

  TempFolder folder_;
  const std::string image_ = folder_.Child("fat.img");
  const std::string mount_ = folder_.Child("mounted");
  bool mounted_ = false;
};

TEST_F(PlatformNoHardLinksTest, WritingAnewTakesAFreeNameAndRefusesATakenOne) {
  ASSERT_TRUE(platform::WriteFileNoReplace(Wide(At("a.dat")), {{"first", 5}}).ok());
  const ranvik::Status refused = platform::WriteFileNoReplace(Wide(At("a.dat")), {{"again", 5}});
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(refused.message(), At("a.dat") + ": File exists");
  EXPECT_EQ(ReadFile(At("a.dat")), "first");
  ASSERT_TRUE(platform::WriteFileAtomically(Wide(At("a.dat")), {{"replaced", 8}}).ok());
  EXPECT_EQ(ReadFile(At("a.dat")), "replaced");
  EXPECT_EQ(ListFolder(mount_), std::vector<std::string>{"a.dat"});
}

// Threads that write anew to one name at once: exactly one of them has it,
// and the file is that one's whole.
TEST_F(PlatformNoHardLinksTest, OfWritersToOneNameAtOnceExactlyOneSucceeds) {
  constexpr int kWriters = 6;
  for (int round = 0; round < 5; ++round) {
    const std::string name = "round" + std::to_string(round) + ".dat";
    std::atomic<int> ready(0);
    std::vector<int> succeeded(kWriters, 0);
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
      writers.emplace_back([&, w] {
        const std::string bytes = "writer " + std::to_string(w);
        ++ready;
        while (ready < kWriters) {
        }
        succeeded[w] = platform::WriteFileNoReplace(Wide(At(name)), {{bytes.data(), bytes.size()}}).ok();
      });
    }
    for (std::thread& writer : writers) writer.join();
    int winners = 0;
    for (int w = 0; w < kWriters; ++w) {
      if (succeeded[w] == 0) continue;
      ++winners;
      EXPECT_EQ(ReadFile(At(name)), "writer " + std::to_string(w)) << name;
    }
    EXPECT_EQ(winners, 1) << name;
  }
  EXPECT_EQ(ListFolder(mount_).size(), 5u);  // no temporary file is left
}

}  // namespace
}  // namespace ranvik_test
