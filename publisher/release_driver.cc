#include "publisher/release_driver.h"

#include <cstdint>

#include "database/ranvik_reader.h"
#include "database/release_names.h"
#include "platform/platform.h"
#include "platform/utf.h"
#include "publisher/file_backup.h"
#include "publisher/messages.h"
#include "publisher/split_list.h"
#include "publisher/version_list.h"

namespace ranvik {
namespace {

// Everything that a run builds from the program folder.
struct ReleasePaths {
  std::u16string datFolder;
  std::u16string webFolder;
  std::u16string listFile;
  std::u16string publishedList;
  std::u16string generator;
};

// The program folder keeps its closing separator.
Status ProgramFolderOf(const ProgramFile& program, std::u16string* folder) {
  RANVIK_RETURN_IF_ERROR(program.found);
  const size_t separator = program.path.rfind(platform::kPathSeparator);
  // Without the program's own folder every path would be taken from wherever the run started.
  if (separator == std::u16string::npos) {
    return Status::InvalidArgument("", "the program's path \"" + platform::Utf8FromUtf16(program.path) +
                                           "\" names no folder");
  }
  *folder = program.path.substr(0, separator + 1);
  return Status::OK();
}

ReleasePaths PathsBeside(const std::u16string& folder) {
  ReleasePaths paths;
  paths.datFolder = folder + u"dat";
  paths.webFolder = folder + u"web";
  paths.listFile = folder + u"versions.ini";
  paths.publishedList = paths.webFolder + platform::kPathSeparator + u"versions.txt";
  paths.generator = folder + platform::ProgramFileName(u"Difforge");
  return paths;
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

// Starts one generator per listed line, in the patch folder of the newer of
// the two versions. Goes on past a failure; true when every one started.
bool StartGenerators(const ReleasePaths& paths, const SplitList& listed, uint32_t version,
                     const std::u16string& archive, Operator* theOperator) {
  bool allStarted = true;
  for (int32_t k = 0; k < listed.GetCount(); ++k) {
    const char16_t* line = listed.GetItem(k);
    const uint32_t value = static_cast<uint32_t>(LineValue(line));
    const std::u16string patchFolder =
        paths.webFolder + platform::kPathSeparator + NamesOfPatch(value, version).folder;
    const Status created = platform::CreateFolder(patchFolder);
    if (!created.ok()) {
      theOperator->ReportFailure("cannot create", created);
      allStarted = false;
      continue;
    }
    // The earlier archive is named by the line's text as written, not by its value.
    const std::u16string earlier = paths.datFolder + platform::kPathSeparator + line + u".dat";
    const Status started = platform::StartDetached(paths.generator, {archive, earlier}, patchFolder);
    if (!started.ok()) {
      theOperator->ReportFailure("cannot start", started);
      allStarted = false;
    }
  }
  return allStarted;
}

}  // namespace

int RunRelease(const std::vector<std::u16string>& arguments, const ProgramFile& program, Operator* theOperator) {
  if (arguments.size() < 2) return theOperator->ShowMessage(kDropPrompt);
  // The reader holds the dropped file until the message has been closed.
  RanvikReader reader(arguments[1].c_str());
  // A file whose index does not lie inside it passes the rules, but is no database to release.
  if (!reader.IsValid() || !reader.CheckIndexInFile().ok()) return theOperator->ShowMessage(kDropPrompt);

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
  const Status backedUp = TakeBackup(paths.listFile, &list);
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
  const bool allStarted = StartGenerators(paths, listed, version, archive, theOperator);
  return theOperator->ShowMessage(allStarted ? kSuccessNotice : kFailureNotice);
}

}  // namespace ranvik
