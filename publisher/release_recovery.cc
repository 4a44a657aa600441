#include "publisher/release_recovery.h"

#include <vector>

#include "format/release_names.h"
#include "platform/digest.h"
#include "platform/platform.h"
#include "platform/utf.h"
#include "publisher/release_driver.h"
#include "publisher/release_journal.h"
#include "format/version_list.h"

namespace ranvik {
namespace {

// Tells the operator of a failed step, and hands the outcome on.
Status Reported(Operator* theOperator, const char* step, const Status& outcome) {
  if (!outcome.ok()) theOperator->ReportFailure(step, outcome);
  return outcome;
}

// True when the list file names `version`: the interrupted run's list write,
// its commit, happened (before it, the list could not name it, or the run
// would have been refused as a duplicate).
Status ListNames(const ReleasePaths& paths, uint32_t version, bool* committed) {
  std::string list;
  const Status read = platform::ReadWholeFile(paths.listFile, kListFileLimit, &list);
  if (!read.ok() && !read.IsNotFound()) return read;
  *committed = ListsVersion(ParseVersionList(list), version);
  return Status::OK();
}

// Removes the archive that the stopped run of `journal` made, if it made
// one: only a file of the size and SHA-256 that the run recorded before its
// copy is its. Any other file under that name was there before or came from
// elsewhere; it stays, and so does the journal, for the operator to look at.
Status RemoveArchiveMadeBy(const ReleaseJournal& journal, const std::u16string& archive) {
  std::string bytes;
  const Status read = platform::ReadWholeFile(archive, journal.archiveSize, &bytes);
  if (read.IsNotFound()) return Status::OK();  // stopped before its copy was in place
  if (!read.ok() && !read.IsTooLarge()) return read;
  std::string digest;
  if (read.ok()) RANVIK_RETURN_IF_ERROR(platform::Sha256OfBytes(bytes, &digest).Within(platform::Utf8FromUtf16(archive)));
  if (!read.ok() || bytes.size() != journal.archiveSize || digest != journal.archiveSha256) {
    return Status::Corruption(platform::Utf8FromUtf16(archive),
                              "not the archive that the stopped release recorded in its journal (" +
                                  std::to_string(journal.archiveSize) + " bytes of SHA-256 " + journal.archiveSha256 +
                                  "), so it stays; remove the journal once the folder is as it should be");
  }
  return platform::RemoveFile(archive);
}

// Undoes or finishes the run that `journal` records, then removes the journal.
Status FinishOrUndo(const ReleasePaths& paths, const ReleaseJournal& journal, Operator* theOperator) {
  const std::u16string archive = paths.datFolder + platform::kPathSeparator + ArchiveName(journal.version);
  bool committed = false;
  RANVIK_RETURN_IF_ERROR(Reported(theOperator, "cannot read", ListNames(paths, journal.version, &committed)));
  if (committed) {
    RANVIK_RETURN_IF_ERROR(Reported(theOperator, "cannot publish", PublishRelease(paths)));
    PublishFullReleases(paths, journal.version, theOperator);
    // A generator that cannot start leaves one patch missing, not the release unfinished.
    StartGenerators(paths, ListedLines(journal), journal.version, archive, theOperator);
  } else {
    RANVIK_RETURN_IF_ERROR(Reported(theOperator, "cannot undo", RemoveArchiveMadeBy(journal, archive)));
  }
  return Reported(theOperator, "cannot remove", platform::RemoveFile(paths.journal));
}

// The abandoned temporary files of everything that a release writes: the
// list and the journal, the archives, the published list, the full copies,
// the manifest and the patches.
Status RemoveAbandonedFiles(const ReleasePaths& paths) {
  const std::u16string fullFolder = paths.webFolder + platform::kPathSeparator + u"full";
  // Nothing below dat/ and web/ is reached through a link.
  const struct {
    const std::u16string& root;
    const std::u16string& folder;
    const char16_t* targetEnding;
  } places[] = {
      {paths.programFolder, paths.programFolder, u"versions.ini"},
      {paths.programFolder, paths.programFolder, u"release.journal"},
      {paths.datFolder, paths.datFolder, u".dat"},
      {paths.webFolder, paths.webFolder, u"versions.txt"},
      {paths.webFolder, paths.webFolder, u"manifest.txt"},
      {paths.webFolder, fullFolder, u".lzma"},
  };
  for (const auto& place : places) {
    RANVIK_RETURN_IF_ERROR(platform::RemoveAbandonedTemporaryFiles(place.root, place.folder, place.targetEnding));
  }
  std::vector<platform::FolderEntry> entries;
  const Status listed = platform::ListFolderInside(paths.webFolder, paths.webFolder, &entries);
  if (listed.IsNotFound()) return Status::OK();
  RANVIK_RETURN_IF_ERROR(listed);
  for (const platform::FolderEntry& entry : entries) {
    if (!entry.isFolder) continue;
    const std::u16string patchFolder = paths.webFolder + platform::kPathSeparator + entry.name;
    RANVIK_RETURN_IF_ERROR(platform::RemoveAbandonedTemporaryFiles(paths.webFolder, patchFolder, u".dif"));
  }
  return Status::OK();
}

}  // namespace

Status LockReleases(const std::u16string& programFolder, platform::FileLock* lock) {
  return platform::FileLock::Acquire(PathsBeside(programFolder).lockFile, kReleaseLockPatience, lock);
}

Status RecoverInterruptedRelease(const std::u16string& programFolder, Operator* theOperator) {
  const ReleasePaths paths = PathsBeside(programFolder);
  std::string recorded;
  const Status read = platform::ReadWholeFile(paths.journal, kJournalFileLimit, &recorded);
  if (!read.IsNotFound()) {
    RANVIK_RETURN_IF_ERROR(Reported(theOperator, "cannot read", read));
    ReleaseJournal journal;
    const Status decoded = DecodeReleaseJournal(recorded, &journal).Within(platform::Utf8FromUtf16(paths.journal));
    RANVIK_RETURN_IF_ERROR(Reported(theOperator, "cannot recover", decoded));
    RANVIK_RETURN_IF_ERROR(FinishOrUndo(paths, journal, theOperator));
  }
  return Reported(theOperator, "cannot clean", RemoveAbandonedFiles(paths));
}

}  // namespace ranvik
