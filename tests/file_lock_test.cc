// The lock among processes on a lock file: exclusive, waited for within a
// bound, taken from a set of turns, and given back by its object.
#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/database_files.h"
#include "tests/support/temp_folder.h"

namespace ranvik_test {
namespace {

using platform::FileLock;
using ranvik::Status;

class FileLockTest : public ::testing::Test {
 protected:
  std::u16string At(const std::string& name) const { return Wide(folder_.Child(name)); }

  // Takes the lock of `name` without waiting and expects to get it or not.
  FileLock Try(const std::string& name, bool expectHeld) const {
    FileLock lock;
    const Status tried = FileLock::TryAcquire(At(name), &lock);
    EXPECT_TRUE(tried.ok()) << tried.message();
    EXPECT_EQ(lock.held(), expectHeld) << name;
    return lock;
  }

  TempFolder folder_{"ranvik lock \xE6\x8F\x90\xE7\xA4\xBA"};
};

TEST_F(FileLockTest, OneHolderAtATimeUntilItGivesTheLockBack) {
  FileLock first = Try("release.lock", true);
  EXPECT_EQ(ListFolder(folder_.path()), std::vector<std::string>{"release.lock"});
  Try("release.lock", false);
  first.Release();
  EXPECT_FALSE(first.held());
  {
    const FileLock second = Try("release.lock", true);
    FileLock moved = Try("other.lock", true);
    moved = Try("release.lock", false);  // gives other.lock back
    Try("other.lock", true);
  }
  // Destroyed, the holders gave their locks back; the lock files stay.
  Try("release.lock", true);
  EXPECT_EQ(ListFolder(folder_.path()), (std::vector<std::string>{"other.lock", "release.lock"}));
}

TEST_F(FileLockTest, WaitsForTheHolderWithinTheTimeout) {
  FileLock holder = Try("release.lock", true);
  FileLock waiter;
  const auto start = std::chrono::steady_clock::now();
  const Status timedOut = FileLock::Acquire(At("release.lock"), 0.2, &waiter);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  EXPECT_FALSE(waiter.held());
  EXPECT_EQ(timedOut.message(), folder_.Child("release.lock") + ": still locked by another process after 0 seconds");

  std::thread giveBack([&holder] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    holder.Release();
  });
  const Status waited = FileLock::Acquire(At("release.lock"), 60, &waiter);
  giveBack.join();
  EXPECT_TRUE(waited.ok()) << waited.message();
  EXPECT_TRUE(waiter.held());
}

TEST_F(FileLockTest, TakesTheFirstFreeOfSeveralTurnsAndWaitsWhenAllAreTaken) {
  const std::vector<std::u16string> turns = {At("slot-0"), At("slot-1")};
  FileLock first;
  FileLock second;
  ASSERT_TRUE(FileLock::AcquireAny(turns, 0, &first).ok());
  ASSERT_TRUE(FileLock::AcquireAny(turns, 0, &second).ok());
  Try("slot-0", false);
  Try("slot-1", false);
  // A wait for a turn ends: with every one held, it fails naming the first.
  FileLock none;
  const Status timedOut = FileLock::AcquireAny(turns, 0, &none);
  EXPECT_FALSE(none.held());
  EXPECT_EQ(timedOut.message(), folder_.Child("slot-0") + ": still locked by another process after 0 seconds");

  std::thread giveBack([&second] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    second.Release();
  });
  FileLock third;
  const Status waited = FileLock::AcquireAny(turns, 60, &third);
  giveBack.join();
  EXPECT_TRUE(waited.ok()) << waited.message();
  EXPECT_TRUE(third.held());
  Try("slot-1", false);  // third holds the turn that second gave back
}

TEST_F(FileLockTest, ALockFileThatCannotBeMadeIsAFailureThatNamesIt) {
  const std::string inMissingFolder = folder_.Child("missing/release.lock");
  FileLock lock;
  for (const Status& failed : {FileLock::TryAcquire(Wide(inMissingFolder), &lock),
                               FileLock::Acquire(Wide(inMissingFolder), 1, &lock),
                               FileLock::AcquireAny({Wide(inMissingFolder)}, 1, &lock)}) {
    EXPECT_EQ(failed.message().rfind(inMissingFolder + ": ", 0), 0u) << failed.message();
    EXPECT_FALSE(lock.held());
  }
}

}  // namespace
}  // namespace ranvik_test
