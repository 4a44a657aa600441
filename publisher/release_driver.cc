#include "publisher/release_driver.h"

#include <cstdint>
#include <cstdio>

#include "database/ranvik_reader.h"
#include "platform/platform.h"
#include "platform/utf.h"
#include "publisher/file_backup.h"
#include "publisher/messages.h"
#include "publisher/publish_release_files.h"
#include "publisher/split_list.h"
#include "publisher/version_list.h"

namespace ranvik {
namespace {

#ifdef _WIN32
const char16_t kGeneratorName[] = u"Difforge.exe";
#else
const char16_t kGeneratorName[] = u"Difforge";
#endif

// Everything that a run builds from the program folder.
struct ReleasePaths {
  std::u16string datFolder;
  std::u16string webFolder;
  std::u16string listFile;
  std::u16string publishedList;
  std::u16string generator;
};

ReleasePaths PathsBeside(const std::u16string& programPath) {
  // The program folder keeps its closing separator.
  const std::u16string folder = programPath.substr(0, programPath.rfind(platform::kPathSeparator) + 1);
  ReleasePaths paths;
  paths.datFolder = folder + u"dat";
  paths.webFolder = folder + u"web";
  paths.listFile = folder + u"versions.ini";
  paths.publishedList = paths.webFolder + platform::kPathSeparator + u"versions.txt";
  paths.generator = folder + kGeneratorName;
  return paths;
}

int Show(const char* text) { return platform::ShowMessage(text, kCaption); }

// Tells the operator why a step failed, in one line on standard error.
void ReportFailure(const char* step, const std::u16string& path) {
  std::fprintf(stderr, "Dropshelf: %s %s: %s\n", step, platform::Utf8FromUtf16(path).c_str(),
               platform::LastErrorText().c_str());
}

// Replaces the list by the new version and publishes it. When either fails,
// the list file is put back and the archive removed, so that the operator can
// mend the folder and drop the file again.
bool ReplaceAndPublish(const ReleasePaths& paths, const FileBackup& list, const std::u16string& versionText,
                       const std::u16string& archive) {
  if (!ReplaceVersionList(paths.listFile, list.bytes, versionText)) {
    ReportFailure("cannot replace", paths.listFile);
  } else if (!PublishVersionList(paths.listFile, paths.publishedList)) {
    ReportFailure("cannot publish", paths.publishedList);
    if (!RestoreBackup(paths.listFile, list)) ReportFailure("cannot restore", paths.listFile);
  } else {
    return true;
  }
  if (!platform::RemoveFile(archive)) ReportFailure("cannot remove", archive);
  return false;
}

// Starts one generator per listed line, in the patch folder of the newer of
// the two versions. Goes on past a failure; true when every one started.
bool StartGenerators(const ReleasePaths& paths, const SplitList& listed, uint32_t version,
                     const std::u16string& archive) {
  bool allStarted = true;
  for (int32_t k = 0; k < listed.GetCount(); ++k) {
    const char16_t* line = listed.GetItem(k);
    const uint32_t value = static_cast<uint32_t>(LineValue(line));
    const uint32_t patchVersion = value > version ? value : version;
    const std::u16string patchFolder =
        paths.webFolder + platform::kPathSeparator + DecimalText(static_cast<int32_t>(patchVersion));
    if (!platform::CreateFolder(patchFolder)) {
      ReportFailure("cannot create", patchFolder);
      allStarted = false;
      continue;
    }
    // The earlier archive is named by the line's text as written, not by its value.
    const std::u16string earlier = paths.datFolder + platform::kPathSeparator + line + u".dat";
    if (!platform::StartDetached(paths.generator, {archive, earlier}, patchFolder)) {
      ReportFailure("cannot start", paths.generator);
      allStarted = false;
    }
  }
  return allStarted;
}

// The full copies and the manifest beside the patches; a failure is reported
// in one line and changes nothing that the release itself made.
bool PublishFullReleases(const ReleasePaths& paths, uint32_t version) {
  const Status status = PublishReleaseFiles(paths.datFolder, paths.webFolder, version);
  if (!status.ok()) std::fprintf(stderr, "Dropshelf: cannot publish the full releases: %s\n", status.message().c_str());
  return status.ok();
}

}  // namespace

int RunRelease(const std::vector<std::u16string>& arguments, const std::u16string& programPath) {
  if (arguments.size() < 2) return Show(kDropPrompt);
  // The reader holds the dropped file until the message has been closed.
  RanvikReader reader(arguments[1].c_str());
  if (!reader.IsValid()) return Show(kDropPrompt);

  // Without the program's own path every folder would be taken from wherever the run started.
  if (programPath.find(platform::kPathSeparator) == std::u16string::npos) {
    ReportFailure("cannot find the program folder of", programPath);
    return Show(kFailureNotice);
  }
  const ReleasePaths paths = PathsBeside(programPath);
  // A folder that cannot be made shows up as a failed copy or write below.
  platform::CreateFolder(paths.datFolder);
  platform::CreateFolder(paths.webFolder);

  FileBackup list;
  if (!TakeBackup(paths.listFile, &list)) {
    ReportFailure("cannot read", paths.listFile);
    return Show(kFailureNotice);
  }
  const SplitList listed = ParseVersionList(list.bytes);
  const uint32_t version = reader.GetInfo().version;
  const std::u16string versionText = DecimalText(static_cast<int32_t>(version));
  const std::u16string archive = paths.datFolder + platform::kPathSeparator + versionText + u".dat";
  if (ListsVersion(listed, version) || !platform::CopyFileNoReplace(arguments[1], archive)) {
    return Show(kDuplicateNotice);
  }
  if (!ReplaceAndPublish(paths, list, versionText, archive)) return Show(kFailureNotice);
  const bool generatorsStarted = StartGenerators(paths, listed, version, archive);
  const bool fullReleasesPublished = PublishFullReleases(paths, version);
  return Show(generatorsStarted && fullReleasesPublished ? kSuccessNotice : kFailureNotice);
}

}  // namespace ranvik
