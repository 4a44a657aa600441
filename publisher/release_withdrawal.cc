/*
 * Puts a program folder back on the release before its newest one. The entry point takes the
 * release lock, settles a release that stopped halfway, and then hands over to Withdraw, which
 * runs the whole sequence under that lock. Withdraw reads the signing key and the list and makes
 * its checks before its first write, so a refusal from those checks costs nothing. From there on
 * each step returns its failure at once, and the steps after it are not tried.
 */
#include "publisher/release_withdrawal.h"

#include <algorithm>
#include <vector>

#include "format/program_folder.h"
#include "format/release_names.h"
#include "format/split_list.h"
#include "format/target_version.h"
#include "format/version_list.h"
#include "platform/file_lock.h"
#include "platform/platform.h"
#include "platform/utf.h"
#include "publisher/publish_release_files.h"
#include "publisher/release_driver.h"
#include "publisher/release_recovery.h"

namespace ranvik {
namespace {

std::string Text(uint32_t version) { return platform::Utf8FromUtf16(VersionName(version)); }

Status Refusal(uint32_t version, const std::string& reason) {
  return Status::InvalidArgument("release " + Text(version), "cannot be withdrawn: " + reason);
}

// Refuses while a generator makes a patch into `version`: it would write
// into the patch folder that the withdrawal removes.
Status CheckNoPatchBeingMade(const std::u16string& programFolder, uint32_t version) {
  // Only patches into `version` matter here. With version 20261220, the lock of the patch from
  // 20261120 into it is tried, while one from 20261020 into 20261120 is passed over, as is a file
  // whose name is no patch lock name.
  std::vector<platform::FolderEntry> entries;
  const Status listed = platform::ListFolder(TurnFolderIn(programFolder), &entries);
  // Without this folder there is no lock file to try, so no patch is being made.
  if (listed.IsNotFound()) return Status::OK();
  RANVIK_RETURN_IF_ERROR(listed);
  for (const platform::FolderEntry& entry : entries) {
    uint32_t older = 0;
    uint32_t newer = 0;
    if (!VersionsOfPatchLockName(entry.name, &older, &newer) || newer != version) continue;
    platform::FileLock lock;
    // A lock file alone does not count as a running generator; only a lock that cannot be had
    // does. An error while trying it is returned as such and not taken for a free lock.
    RANVIK_RETURN_IF_ERROR(platform::FileLock::TryAcquire(PatchLockFileIn(programFolder, older, newer), &lock));
    if (!lock.held()) {
      return Refusal(version, "the patch from release " + Text(older) +
                                  " into it is being made; ranvik web check --wait waits for it");
    }
  }
  return Status::OK();
}

// The release before `version` among the archives, after the checks that
// `version` is the newest and that the list names it, or (a withdrawal
// stopped halfway) that release before it.
Status FindEarlier(const ReleasePaths& paths, uint32_t version, const std::string& list, uint32_t* earlier) {
  std::vector<uint32_t> archived;
  RANVIK_RETURN_IF_ERROR(ListArchives(paths.datFolder, &archived));
  // Relies on ListArchives giving the versions in ascending order: the last is taken as the newest
  // and the one before it as the earlier release. From 20261020, 20261120 and 20261220, only
  // 20261220 passes, and *earlier becomes 20261120.
  if (archived.empty() || archived.back() != version) {
    return Refusal(version, archived.empty() ? "nothing is archived in " + platform::Utf8FromUtf16(paths.datFolder)
                                             : "only the newest release can be, and that is " + Text(archived.back()));
  }
  if (archived.size() < 2) return Refusal(version, "it is the first release, and no release comes before it");
  *earlier = archived[archived.size() - 2];
  uint32_t target = 0;
  RANVIK_RETURN_IF_ERROR(ReadTargetVersion(list, platform::Utf8FromUtf16(paths.listFile), &target));
  if (target != version && target != *earlier) {
    return Refusal(version, "the list names release " + Text(target) + ", not this one");
  }
  return Status::OK();
}

// Removes the patch folder of `version` with every patch into it; a link in
// its place is refused, never followed out of web/.
Status RemovePatchFolder(const ReleasePaths& paths, uint32_t version) {
  const std::u16string folder = paths.webFolder + platform::kPathSeparator + VersionName(version);
  std::vector<platform::FolderEntry> entries;
  const Status listed = platform::ListFolderInside(paths.webFolder, folder, &entries);
  // A release without a patch folder has nothing to remove, which counts as success.
  if (listed.IsNotFound()) return Status::OK();
  RANVIK_RETURN_IF_ERROR(listed);
  for (const platform::FolderEntry& entry : entries) {
    RANVIK_RETURN_IF_ERROR(platform::RemoveFileInside(paths.webFolder, folder + platform::kPathSeparator + entry.name));
  }
  return platform::RemoveFolder(folder);
}

Status Withdraw(const ReleasePaths& paths, uint32_t version, uint32_t* earlier) {
  // The manifest that follows is signed as a release signs it.
  bool signs = false;
  SecretKey key;
  // The key is read first, so that an unreadable one stops the call while the folder is still
  // unchanged.
  RANVIK_RETURN_IF_ERROR(ReadReleaseKey(paths.programFolder, &signs, &key));
  std::string list;
  RANVIK_RETURN_IF_ERROR(platform::ReadWholeFile(paths.listFile, kListFileLimit, &list));
  // Sets *earlier before the first change, so the caller may find it filled in even when a later
  // step fails.
  RANVIK_RETURN_IF_ERROR(FindEarlier(paths, version, list, earlier));
  RANVIK_RETURN_IF_ERROR(CheckNoPatchBeingMade(paths.programFolder, version));
  RANVIK_RETURN_IF_ERROR(ReplaceVersionList(paths.listFile, list, VersionName(*earlier)));
  RANVIK_RETURN_IF_ERROR(PublishRelease(paths));
  RANVIK_RETURN_IF_ERROR(platform::RemoveFile(paths.datFolder + platform::kPathSeparator + ArchiveName(version)));
  RANVIK_RETURN_IF_ERROR(
      PublishReleaseFiles(paths.datFolder, paths.webFolder, *earlier, ArchiveDigests::kFromManifest,
                          signs ? &key : nullptr));
  return RemovePatchFolder(paths, version);
}

}  // namespace

Status WithdrawRelease(const std::u16string& programFolder, uint32_t version, Operator* theOperator,
                       uint32_t* earlier) {
  platform::FileLock lock;
  RANVIK_RETURN_IF_ERROR(LockReleases(programFolder, &lock));
  // Must come after the lock, which the recovery expects its caller to hold, and before Withdraw,
  // because it can change the list and the archives that the checks read. A release undone here
  // loses its archive, so a request to withdraw that version is then refused.
  RANVIK_RETURN_IF_ERROR(RecoverInterruptedRelease(programFolder, theOperator));
  return Withdraw(PathsBeside(programFolder), version, earlier);
}

}  // namespace ranvik
