// The modes of the files that the client library writes, and the umask of the
// host program, which the library never changes: the host may make files of
// its own from any thread while patches are applied in others.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ranvik/client.h"
#include "tests/support/patch_fixtures.h"

namespace ranvik_test {
namespace {

// The umask as the kernel reports it, read without setting it.
unsigned CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<unsigned>(std::stoul(line.substr(6), nullptr, 8));
  }
  ADD_FAILURE() << "/proc/self/status gives no umask";
  return 0;
}

// Sets the host's umask for the life of the object.
class HostUmask {
 public:
  explicit HostUmask(mode_t mask) : earlier_(umask(mask)) {}
  ~HostUmask() { umask(earlier_); }
  HostUmask(const HostUmask&) = delete;
  HostUmask& operator=(const HostUmask&) = delete;

 private:
  const mode_t earlier_;
};

// Small releases, so that the threads spend much of their time writing files.
std::vector<BuildRecord> Release(int month) {
  std::vector<BuildRecord> records = SampleRelease(100, 2026, month, month);
  for (size_t i = static_cast<size_t>(month); i + 1 < records.size(); i += 7) {
    records[i].area = "Area " + std::to_string(month);
  }
  return records;
}

TEST(ClientFileModesPosixTest, TheUmaskStaysAsTheHostSetItWhileThreadsApplyPatches) {
  TempFolder folder;
  ASSERT_TRUE(WritePatchIn(folder, Release(1), Release(2)));
  std::string patch;
  for (const std::string& name : ListFolder(folder.path())) {
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dif") == 0) patch = folder.Child(name);
  }
  ASSERT_FALSE(patch.empty());
  const std::string older = folder.Child("older.dat");
  const std::string newer = ReadFile(folder.Child("newer.dat"));

  const HostUmask host(027);
  // One output replaces a file of another mode: it too gets a new file's mode.
  WriteFile(folder.Child("out0.dat"), "an earlier file");
  ASSERT_EQ(chmod(folder.Child("out0.dat").c_str(), 0600), 0);
  constexpr int kThreads = 4;
  constexpr int kRounds = 200;
  std::atomic<int> working(kThreads);
  std::vector<int32_t> outcomes(kThreads, RANVIK_OK);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ranvik_updater* updater = ranvik_updater_new();
      const std::string out = folder.Child("out" + std::to_string(t) + ".dat");
      for (int round = 0; round < kRounds && outcomes[t] == RANVIK_OK; ++round) {
        outcomes[t] = ranvik_apply_patch(updater, older.c_str(), patch.c_str(), out.c_str(), nullptr);
      }
      ranvik_updater_free(updater);
      --working;
    });
  }
  // What the host would see, had it made a file at any moment meanwhile.
  std::set<unsigned> seen;
  while (working > 0) seen.insert(CurrentUmask());
  for (std::thread& thread : threads) thread.join();
  seen.insert(CurrentUmask());

  EXPECT_EQ(seen, std::set<unsigned>{027});
  for (int t = 0; t < kThreads; ++t) {
    const std::string out = folder.Child("out" + std::to_string(t) + ".dat");
    EXPECT_EQ(outcomes[t], RANVIK_OK) << out;
    EXPECT_EQ(FileMode(out), 0640u) << out;
    EXPECT_TRUE(ReadFile(out) == newer) << out;
  }
  // Nothing but the inputs and the outputs: no temporary file is left.
  EXPECT_EQ(ListFolder(folder.path()).size(), 3u + kThreads);
}

}  // namespace
}  // namespace ranvik_test
