#include "publisher/release_driver.h"

#include <cstdint>
#include <set>

#include "database/program_folder.h"
#include "database/ranvik_reader.h"
#include "database/release_names.h"
#include "platform/platform.h"
#include "publisher/file_backup.h"
#include "publisher/messages.h"
#include "publisher/publish_release_files.h"
#include "publisher/split_list.h"
#include "publisher/version_list.h"

namespace ranvik {
namespace {

// The program folder keeps its closing separator.
Status ProgramFolderOf(const ProgramFile& program, std::u16string* folder) {
  RANVIK_RETURN_IF_ERROR(program.found);
  return FolderOfProgramFile(program.path, folder);
}

// Replaces the list by the new version and publishes it. When either fails,
// the list file is put back and the archive removed, so that the operator can
// mend the folder and drop the file again.
bool ReplaceAndPublish(const ReleasePaths& paths, const FileBackup& list, const std::u16string& versionText,
                       const std::u16string& archive, Operator* theOperator) {
  const Status replaced = ReplaceVersionList(paths.listFile, list.bytes, versionText);
  if (!replaced.ok()) {
    theOperator->ReportFailure("cannot replace", replaced);
  } else {
    const Status published = PublishVersionList(paths.listFile, paths.publishedList);
    if (published.ok()) return true;
    theOperator->ReportFailure("cannot publish", published);
    const Status restored = RestoreBackup(paths.listFile, list);
    if (!restored.ok()) theOperator->ReportFailure("cannot restore", restored);
  }
  const Status removed = platform::RemoveFile(archive);
  if (!removed.ok()) theOperator->ReportFailure("cannot remove", removed);
  return false;
}

// Starts one generator per version listed, in the patch folder of the newer
// of the two versions, for the lines that name an archived version; a line
// listed twice counts once. Goes on past a failure or another line; true when
// every line was patched from.
bool StartGenerators(const ReleasePaths& paths, const SplitList& listed, uint32_t version,
                     const std::u16string& archive, Operator* theOperator) {
  bool allStarted = true;
  std::set<std::u16string> seen;
  for (int32_t k = 0; k < listed.GetCount(); ++k) {
    if (!seen.insert(listed.GetItem(k)).second) continue;
    uint32_t listedVersion = 0;
    const Status archived = ArchivedVersionOf(listed.GetItem(k), paths.datFolder, &listedVersion);
    if (!archived.ok()) {
      theOperator->ReportFailure("cannot patch from line", archived);
      allStarted = false;
      continue;
    }
    const std::u16string patchFolder =
        paths.webFolder + platform::kPathSeparator + NamesOfPatch(listedVersion, version).folder;
    const Status created = platform::CreateFolder(patchFolder);
    if (!created.ok()) {
      theOperator->ReportFailure("cannot create", created);
      allStarted = false;
      continue;
    }
    const std::u16string earlier = paths.datFolder + platform::kPathSeparator + ArchiveName(listedVersion);
    const Status started = platform::StartDetached(paths.generator, {archive, earlier}, patchFolder);
    if (!started.ok()) {
      theOperator->ReportFailure("cannot start", started);
      allStarted = false;
    }
  }
  return allStarted;
}

// The full copies and the manifest beside the patches; a failure is reported
// in one line and changes nothing that the release itself made.
bool PublishFullReleases(const ReleasePaths& paths, uint32_t version, Operator* theOperator) {
  const Status status = PublishReleaseFiles(paths.datFolder, paths.webFolder, version);
  if (!status.ok()) theOperator->ReportFailure("cannot publish the full releases:", status);
  return status.ok();
}

}  // namespace

ReleasePaths PathsBeside(const std::u16string& folder) {
  ReleasePaths paths;
  paths.datFolder = folder + u"dat";
  paths.webFolder = folder + u"web";
  paths.listFile = folder + u"versions.ini";
  paths.publishedList = paths.webFolder + platform::kPathSeparator + u"versions.txt";
  paths.generator = folder + platform::ProgramFileName(u"Difforge");
  return paths;
}

int RunRelease(const std::vector<std::u16string>& arguments, const ProgramFile& program, Operator* theOperator) {
  if (arguments.size() < 2) return theOperator->ShowMessage(kDropPrompt);
  // The reader holds the dropped file until the message has been closed.
  RanvikReader reader(arguments[1].c_str());
  if (!reader.IsValid()) return theOperator->ShowMessage(kDropPrompt);
  theOperator->NoteVersion(reader.GetInfo().version);

  std::u16string programFolder;
  const Status located = ProgramFolderOf(program, &programFolder);
  if (!located.ok()) {
    theOperator->ReportFailure("cannot find the program folder:", located);
    return theOperator->ShowMessage(kFailureNotice);
  }
  const ReleasePaths paths = PathsBeside(programFolder);
  // A folder that cannot be made shows up as a failed copy or write below.
  platform::CreateFolder(paths.datFolder);
  platform::CreateFolder(paths.webFolder);

  FileBackup list;
  const Status backedUp = TakeBackup(paths.listFile, kListFileLimit, &list);
  if (!backedUp.ok()) {
    theOperator->ReportFailure("cannot read", backedUp);
    return theOperator->ShowMessage(kFailureNotice);
  }
  const SplitList listed = ParseVersionList(list.bytes);
  const uint32_t version = reader.GetInfo().version;
  const std::u16string versionText = VersionName(version);
  const std::u16string archive = paths.datFolder + platform::kPathSeparator + ArchiveName(version);
  if (ListsVersion(listed, version) || !platform::CopyFileNoReplace(arguments[1], archive).ok()) {
    return theOperator->ShowMessage(kDuplicateNotice);
  }
  if (!ReplaceAndPublish(paths, list, versionText, archive, theOperator)) {
    return theOperator->ShowMessage(kFailureNotice);
  }
  const bool generatorsStarted = StartGenerators(paths, listed, version, archive, theOperator);
  const bool fullReleasesPublished = PublishFullReleases(paths, version, theOperator);
  return theOperator->ShowMessage(generatorsStarted && fullReleasesPublished ? kSuccessNotice : kFailureNotice);
}

}  // namespace ranvik
