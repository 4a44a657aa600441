#include "publisher/release_driver.h"

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "format/program_folder.h"
#include "database/ranvik_reader.h"
#include "format/release_names.h"
#include "platform/digest.h"
#include "platform/file_lock.h"
#include "platform/platform.h"
#include "publisher/file_backup.h"
#include "publisher/messages.h"
#include "publisher/publish_release_files.h"
#include "publisher/release_journal.h"
#include "publisher/release_recovery.h"
#include "format/split_list.h"
#include "format/version_list.h"

namespace ranvik {
namespace {

// The program folder keeps its closing separator.
Status ProgramFolderOf(const ProgramFile& program, std::u16string* folder) {
  RANVIK_RETURN_IF_ERROR(program.found);
  return FolderOfProgramFile(program.path, folder);
}

// A database whose version record holds no date has version 0, which no
// client takes for a release (format/target_version.h).
Status NoClientTakesVersion0(const std::u16string& database) {
  return Status::InvalidArgument(platform::Utf8FromUtf16(database),
                                 "version 0: its version record holds no date, and no client takes version 0");
}

// ---- The journal's steps ----------------------------------------------------

// Records, before the run's first change, what it is about to do: with the
// size and digest of the archive to make, which alone let a later run take
// an archive of that name for this run's.
bool RecordIntent(const ReleasePaths& paths, uint32_t version, const platform::ByteSpan& archive,
                  const SplitList& listed, Operator* theOperator) {
  ReleaseJournal intent{version, archive.size, "", LinesOf(listed)};
  Status recorded = platform::Sha256OfBytes(archive.data, archive.size, &intent.archiveSha256);
  if (recorded.ok()) {
    const std::string journal = EncodeReleaseJournal(intent);
    recorded = platform::WriteFileAtomically(paths.journal, {platform::ByteSpan{journal.data(), journal.size()}});
  }
  if (recorded.ok()) return true;
  theOperator->ReportFailure("cannot record", recorded);
  return false;
}

// Removes the journal once the folder holds the old state or the whole new
// one. While it stays, the next run takes the release for interrupted.
bool EndRecord(const ReleasePaths& paths, Operator* theOperator) {
  const Status removed = platform::RemoveFile(paths.journal);
  if (removed.ok()) return true;
  theOperator->ReportFailure("cannot remove", removed);
  return false;
}

// Takes back a run whose list could not be put in place: the list file gets
// `earlierList` back (when it was replaced), then the archive and the journal
// go. A step that fails stops the undo, and the journal keeps what is left
// for the next run: above all, an archive that the list names stays.
void UndoRelease(const ReleasePaths& paths, const FileBackup* earlierList, const std::u16string& archive,
                 Operator* theOperator) {
  const Status restored = earlierList != nullptr ? RestoreBackup(paths.listFile, *earlierList) : Status::OK();
  if (!restored.ok()) {
    theOperator->ReportFailure("cannot restore", restored);
    return;
  }
  const Status removed = platform::RemoveFile(archive);
  if (!removed.ok()) {
    theOperator->ReportFailure("cannot remove", removed);
    return;
  }
  EndRecord(paths, theOperator);
}

// ---- The run ----------------------------------------------------------------

// Replaces the list by the new version and publishes it. When either fails
// the run is undone, so that the operator can mend the folder and drop the
// file again.
bool ReplaceAndPublish(const ReleasePaths& paths, const FileBackup& list, const std::u16string& versionText,
                       const std::u16string& archive, Operator* theOperator) {
  const Status replaced = ReplaceVersionList(paths.listFile, list.bytes, versionText);
  if (!replaced.ok()) {
    theOperator->ReportFailure("cannot replace", replaced);
    UndoRelease(paths, nullptr, archive, theOperator);
    return false;
  }
  const Status published = PublishRelease(paths);
  if (published.ok()) return true;
  theOperator->ReportFailure("cannot publish", published);
  UndoRelease(paths, &list, archive, theOperator);
  return false;
}

// The versions that the lines of `listed` name in dat/, each once, in list
// order. Every other line is told to the operator; false when there was one.
bool ListedArchives(const ReleasePaths& paths, const SplitList& listed, Operator* theOperator,
                    std::vector<uint32_t>* versions) {
  bool allArchived = true;
  std::set<std::u16string> seen;
  for (int32_t k = 0; k < listed.GetCount(); ++k) {
    if (!seen.insert(listed.GetItem(k)).second) continue;
    uint32_t listedVersion = 0;
    const Status archived = ArchivedVersionOf(listed.GetItem(k), paths.datFolder, &listedVersion);
    if (archived.ok()) {
      versions->push_back(listedVersion);
    } else {
      theOperator->ReportFailure("cannot patch from line", archived);
      allArchived = false;
    }
  }
  return allArchived;
}

// The patch of a listed version and the new one, by its pair of versions, older first.
std::pair<uint32_t, uint32_t> PatchPair(uint32_t listedVersion, uint32_t version) {
  return listedVersion < version ? std::make_pair(listedVersion, version) : std::make_pair(version, listedVersion);
}

// The release proper, while the run holds the lock and no earlier run is
// left unfinished (or, in a dry run, what it would do).
ReleaseOutcome Release(const ReleasePaths& paths, const RanvikReader& reader, bool dryRun, Operator* theOperator) {
  FileBackup list;
  const Status backedUp = TakeBackup(paths.listFile, kListFileLimit, &list);
  if (!backedUp.ok()) {
    theOperator->ReportFailure("cannot read", backedUp);
    return ReleaseOutcome::kFailed;
  }
  const SplitList listed = ParseVersionList(list.bytes);
  const uint32_t version = reader.GetInfo().version;
  const std::u16string versionText = VersionName(version);
  const std::u16string archive = paths.datFolder + platform::kPathSeparator + ArchiveName(version);
  if (ListsVersion(listed, version)) return ReleaseOutcome::kDuplicate;
  bool archived = false;
  const Status looked = platform::Exists(archive, &archived);
  if (!looked.ok()) {
    theOperator->ReportFailure("cannot archive", looked);
    return ReleaseOutcome::kFailed;
  }
  if (archived) return ReleaseOutcome::kDuplicate;
  // A key that cannot sign stops the release before it changes anything;
  // the publishing reads it again, as the recovery of a stopped run does.
  bool signs = false;
  SecretKey key;
  const Status keyRead = ReadReleaseKey(paths.programFolder, &signs, &key);
  if (!keyRead.ok()) {
    theOperator->ReportFailure("cannot sign with", keyRead);
    return ReleaseOutcome::kFailed;
  }
  if (dryRun) {
    std::vector<uint32_t> versions;
    const bool allArchived = ListedArchives(paths, listed, theOperator, &versions);
    for (const uint32_t listedVersion : versions) {
      const auto pair = PatchPair(listedVersion, version);
      theOperator->NoteGenerator(pair.first, pair.second);
    }
    return allArchived ? ReleaseOutcome::kReleased : ReleaseOutcome::kFailed;
  }

  if (!RecordIntent(paths, version, reader.FileBytes(), listed, theOperator)) return ReleaseOutcome::kFailed;
  // The archive is the bytes that the reader checked, not the file that the
  // dropped path names now.
  const Status copied = platform::WriteFileNoReplace(archive, {reader.FileBytes()});
  if (!copied.ok()) {
    theOperator->ReportFailure("cannot archive", copied);
    EndRecord(paths, theOperator);
    return ReleaseOutcome::kFailed;
  }
  if (!ReplaceAndPublish(paths, list, versionText, archive, theOperator)) return ReleaseOutcome::kFailed;
  const bool fullReleasesPublished = PublishFullReleases(paths, version, theOperator);
  const bool allStarted = StartGenerators(paths, listed, version, archive, theOperator);
  if (!EndRecord(paths, theOperator)) return ReleaseOutcome::kFailed;
  return allStarted && fullReleasesPublished ? ReleaseOutcome::kReleased : ReleaseOutcome::kFailed;
}

const char* MessageOf(ReleaseOutcome outcome) {
  switch (outcome) {
    case ReleaseOutcome::kReleased: return kSuccessNotice;
    case ReleaseOutcome::kDuplicate: return kDuplicateNotice;
    case ReleaseOutcome::kFailed: return kFailureNotice;
  }
  return kFailureNotice;
}

}  // namespace

ReleasePaths PathsBeside(const std::u16string& folder) {
  ReleasePaths paths;
  paths.programFolder = folder;
  paths.datFolder = folder + u"dat";
  paths.webFolder = folder + u"web";
  paths.listFile = folder + u"versions.ini";
  paths.publishedList = paths.webFolder + platform::kPathSeparator + u"versions.txt";
  paths.generator = folder + platform::ProgramFileName(u"Difforge");
  paths.lockFile = folder + u"release.lock";
  paths.journal = folder + u"release.journal";
  return paths;
}

Status PublishRelease(const ReleasePaths& paths) {
  return PublishVersionList(paths.listFile, paths.webFolder, paths.publishedList);
}

// Starts one generator per version listed, in the patch folder of the newer
// of the two versions, for the lines that name an archived version; a line
// listed twice counts once. Goes on past a failure or another line; true when
// every line was patched from.
bool StartGenerators(const ReleasePaths& paths, const SplitList& listed, uint32_t version,
                     const std::u16string& archive, Operator* theOperator) {
  std::vector<uint32_t> versions;
  bool allStarted = ListedArchives(paths, listed, theOperator, &versions);
  for (const uint32_t listedVersion : versions) {
    const auto pair = PatchPair(listedVersion, version);
    const std::u16string patchFolder =
        paths.webFolder + platform::kPathSeparator + NamesOfPatch(pair.first, pair.second).folder;
    // The generator writes into it: a link there would have it write elsewhere.
    const Status created = platform::CreateFolderInside(paths.webFolder, patchFolder);
    if (!created.ok()) {
      theOperator->ReportFailure("cannot create", created);
      allStarted = false;
      continue;
    }
    const std::u16string earlier = paths.datFolder + platform::kPathSeparator + ArchiveName(listedVersion);
    const Status started = platform::StartDetached(paths.generator, {archive, earlier}, patchFolder);
    if (started.ok()) {
      theOperator->NoteGenerator(pair.first, pair.second);
    } else {
      theOperator->ReportFailure("cannot start", started);
      allStarted = false;
    }
  }
  return allStarted;
}

bool PublishFullReleases(const ReleasePaths& paths, uint32_t version, Operator* theOperator) {
  bool signs = false;
  SecretKey key;
  Status status = ReadReleaseKey(paths.programFolder, &signs, &key);
  if (status.ok()) {
    status = PublishReleaseFiles(paths.datFolder, paths.webFolder, version, ArchiveDigests::kFromManifest,
                                 signs ? &key : nullptr);
  }
  if (!status.ok()) theOperator->ReportFailure("cannot publish the full releases:", status);
  return status.ok();
}

ReleaseOutcome ReleaseDatabase(const std::u16string& database, const RanvikReader& reader,
                               const std::u16string& programFolder, bool dryRun, Operator* theOperator) {
  if (reader.GetInfo().version == 0) {
    theOperator->ReportFailure("cannot release", NoClientTakesVersion0(database));
    return ReleaseOutcome::kFailed;
  }
  // An installed program's folder is the package's: the operator releases
  // from a folder of their own. Nothing is touched before this is known.
  const Status writable = platform::CheckFolderIsWritable(programFolder);
  if (!writable.ok()) {
    theOperator->ReportFailure("cannot release into the program folder:", writable);
    return ReleaseOutcome::kFailed;
  }
  const ReleasePaths paths = PathsBeside(programFolder);
  if (dryRun) return Release(paths, reader, true, theOperator);
  // A folder that cannot be made shows up as a failed copy or write below.
  platform::CreateFolder(paths.datFolder);
  platform::CreateFolder(paths.webFolder);
  // The program folder's turn, after what an earlier run left is finished.
  platform::FileLock lock;
  const Status locked = LockReleases(paths.programFolder, &lock);
  if (!locked.ok()) {
    theOperator->ReportFailure("cannot lock", locked);
    return ReleaseOutcome::kFailed;
  }
  if (!RecoverInterruptedRelease(paths.programFolder, theOperator).ok()) return ReleaseOutcome::kFailed;
  return Release(paths, reader, false, theOperator);
}

int RunRelease(const std::vector<std::u16string>& arguments, const ProgramFile& program, Operator* theOperator) {
  if (arguments.size() < 2) return theOperator->ShowMessage(kDropPrompt);
  // The reader holds the bytes of the dropped file, read whole (an operator's
  // file may change meanwhile), until the message has been closed.
  std::unique_ptr<RanvikReader> reader;
  const Status opened = RanvikReader::Open(arguments[1], FileAccess::kRead, &reader);
  if (!opened.ok()) {
    theOperator->ReportFailure("cannot open", opened);
    return theOperator->ShowMessage(kDropPrompt);
  }
  theOperator->NoteVersion(reader->GetInfo().version);

  std::u16string programFolder;
  const Status located = ProgramFolderOf(program, &programFolder);
  if (!located.ok()) {
    theOperator->ReportFailure("cannot find the program folder:", located);
    return theOperator->ShowMessage(kFailureNotice);
  }
  // The lock is let go before the message is shown, so that the next run
  // need not wait for the operator.
  return theOperator->ShowMessage(MessageOf(ReleaseDatabase(arguments[1], *reader, programFolder, false, theOperator)));
}

}  // namespace ranvik
