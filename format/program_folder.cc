/*
 * Derives the paths of the shared files by joining strings. FolderOfProgramFile supplies the
 * folder that the other path functions extend; they append names directly, so the folder must
 * already end with a separator. PatchLockFileIn and VersionsOfPatchLockName are a pair, one
 * building a lock file's name and the other taking it apart.
 */
#include "format/program_folder.h"

#include "format/release_names.h"
#include "platform/platform.h"
#include "platform/utf.h"

namespace ranvik {

Status FolderOfProgramFile(const std::u16string& programPath, std::u16string* folder) {
  const size_t separator = programPath.rfind(platform::kPathSeparator);
  // Without the program's own folder every path would be taken from wherever the run started.
  if (separator == std::u16string::npos) {
    return Status::InvalidArgument("", "the program's path \"" + platform::Utf8FromUtf16(programPath) +
                                           "\" names no folder");
  }
  *folder = programPath.substr(0, separator + 1);
  // The separator stays in the result: with '/' as separator, "/opt/tools/run" gives
  // "/opt/tools/".
  return Status::OK();
}

std::u16string LogFileIn(const std::u16string& programFolder) { return programFolder + u"dropshelf.log"; }

std::u16string SecretKeyFileIn(const std::u16string& programFolder) { return programFolder + u"release.sec"; }

std::u16string PublicKeyFileIn(const std::u16string& programFolder) { return programFolder + u"release.pub"; }

std::u16string TurnFolderIn(const std::u16string& programFolder) { return programFolder + u"generator-slots"; }

std::vector<std::u16string> TurnFilesIn(const std::u16string& programFolder, unsigned count) {
  std::vector<std::u16string> files;
  for (unsigned k = 0; k < count; ++k) {
    const std::string name = "slot-" + std::to_string(k);
    // The name is plain ASCII, so widening it char by char is a correct conversion to UTF-16.
    files.push_back(TurnFolderIn(programFolder) + platform::kPathSeparator + std::u16string(name.begin(), name.end()));
  }
  return files;
}

namespace {

// Shared by the function that builds lock names and the one that parses them, so the two cannot
// drift apart.
const char16_t kLockExtension[] = u".lock";

}  // namespace

std::u16string PatchLockFileIn(const std::u16string& programFolder, uint32_t oneVersion, uint32_t otherVersion) {
  return TurnFolderIn(programFolder) + platform::kPathSeparator + NamesOfPatch(oneVersion, otherVersion).file +
         kLockExtension;
}

bool VersionsOfPatchLockName(const std::u16string& name, uint32_t* olderVersion, uint32_t* newerVersion) {
  const size_t extension = std::char_traits<char16_t>::length(kLockExtension);
  // The length test guards the subtraction after it from wrapping, and also refuses a bare
  // ".lock", which has no patch name in front. The comparison is case-sensitive.
  if (name.size() <= extension || name.compare(name.size() - extension, extension, kLockExtension) != 0) return false;
  return VersionsOfPatchName(name.substr(0, name.size() - extension), olderVersion, newerVersion);
}

}  // namespace ranvik
