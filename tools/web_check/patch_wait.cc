#include "tools/web_check/patch_wait.h"

#include <chrono>
#include <thread>

#include "format/program_folder.h"
#include "format/release_names.h"
#include "platform/file_lock.h"
#include "platform/platform.h"
#include "platform/utf.h"
#include "publisher/release_driver.h"

namespace ranvik {
namespace {

// A generator waits at most an hour for its turn, and then makes its patch
// in minutes: a lock held longer is given up on.
constexpr double kGeneratorPatience = 2 * 3600;

// Waits for the holder of the lock file `path` to give it back; *held tells
// whether anyone held it when the wait began. A lock file that is not there
// was never held.
Status AwaitLock(const std::u16string& path, bool* held) {
  *held = false;
  bool exists = false;
  RANVIK_RETURN_IF_ERROR(platform::Exists(path, &exists));
  if (!exists) return Status::OK();
  platform::FileLock lock;
  RANVIK_RETURN_IF_ERROR(platform::FileLock::TryAcquire(path, &lock));
  if (lock.held()) return Status::OK();
  *held = true;
  return platform::FileLock::Acquire(path, kGeneratorPatience, &lock);
}

bool PatchIsThere(const std::u16string& programFolder, uint32_t olderVersion, uint32_t newerVersion) {
  const PatchNames names = NamesOfPatch(olderVersion, newerVersion);
  const std::u16string web = PathsBeside(programFolder).webFolder;
  bool exists = false;
  const std::u16string patch = web + platform::kPathSeparator + names.folder + platform::kPathSeparator + names.file;
  return platform::Exists(patch, &exists).ok() && exists;
}

// Waits for one patch whose generator was started just now.
Status WaitForPatch(const std::u16string& programFolder, uint32_t olderVersion, uint32_t newerVersion) {
  const std::u16string lock = PatchLockFileIn(programFolder, olderVersion, newerVersion);
  const auto startDeadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(kGeneratorStartPatience);
  const std::string what = platform::Utf8FromUtf16(NamesOfPatch(olderVersion, newerVersion).file);
  for (;;) {
    if (PatchIsThere(programFolder, olderVersion, newerVersion)) return Status::OK();
    bool held = false;
    RANVIK_RETURN_IF_ERROR(AwaitLock(lock, &held));
    if (held) {
      if (PatchIsThere(programFolder, olderVersion, newerVersion)) return Status::OK();
      return Status::NotFound(what, "its generator ended without it (" +
                                        platform::Utf8FromUtf16(LogFileIn(programFolder)) + " says why)");
    }
    if (std::chrono::steady_clock::now() > startDeadline) {
      return Status::NotFound(what, "no generator was at work on it");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

bool IsBeingMade(const std::u16string& programFolder, uint32_t olderVersion, uint32_t newerVersion) {
  const std::u16string path = PatchLockFileIn(programFolder, olderVersion, newerVersion);
  bool exists = false;
  platform::FileLock lock;
  return platform::Exists(path, &exists).ok() && exists && platform::FileLock::TryAcquire(path, &lock).ok() &&
         !lock.held();
}

Status WaitForGenerators(const std::u16string& programFolder) {
  std::vector<platform::FolderEntry> entries;
  const Status listed = platform::ListFolder(TurnFolderIn(programFolder), &entries);
  if (listed.IsNotFound()) return Status::OK();  // no generator ever ran here
  RANVIK_RETURN_IF_ERROR(listed);
  for (const platform::FolderEntry& entry : entries) {
    uint32_t older = 0;
    uint32_t newer = 0;
    if (!VersionsOfPatchLockName(entry.name, &older, &newer)) continue;
    bool held = false;
    RANVIK_RETURN_IF_ERROR(AwaitLock(PatchLockFileIn(programFolder, older, newer), &held));
  }
  return Status::OK();
}

Status WaitForPatches(const std::u16string& programFolder, const std::vector<std::pair<uint32_t, uint32_t>>& pairs) {
  std::string missing;
  for (const auto& pair : pairs) {
    const Status made = WaitForPatch(programFolder, pair.first, pair.second);
    if (!made.ok()) missing += (missing.empty() ? "" : "; ") + made.message();
  }
  return missing.empty() ? Status::OK() : Status::NotFound("", missing);
}

}  // namespace ranvik
