// The program folder, where Dropshelf and Difforge lie side by side, and the
// files in it that both programs use: the log that each run appends to, and
// the lock files of the generators' turns. They are named here alone so that
// both programs, and the operator's tools, always agree on them.
// Pure functions over paths; safe from any thread.
#ifndef RANVIK_FORMAT_PROGRAM_FOLDER_H_
#define RANVIK_FORMAT_PROGRAM_FOLDER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"

namespace ranvik {

// The folder of the program file at `programPath`, with its closing
// separator; fails when the path names no folder.
Status FolderOfProgramFile(const std::u16string& programPath, std::u16string* folder);

// "dropshelf.log": one line for each release run and each generator run.
std::u16string LogFileIn(const std::u16string& programFolder);

// "release.sec": the publisher's secret key, which signs every manifest
// written (format/signify_files.h); readable by its owner only.
std::u16string SecretKeyFileIn(const std::u16string& programFolder);

// "release.pub": its public key, for clients and for signify -V -p.
std::u16string PublicKeyFileIn(const std::u16string& programFolder);

// "generator-slots": the folder of the turns' lock files.
std::u16string TurnFolderIn(const std::u16string& programFolder);

// "generator-slots/slot-0" and on: the lock files of `count` turns.
std::vector<std::u16string> TurnFilesIn(const std::u16string& programFolder, unsigned count);

// "generator-slots/20261120-20261220.dif.lock": the lock file that a
// generator of the patch between two archived versions holds from its start
// to its end, waiting for a turn included, so that the operator's tools can
// tell a patch being made from one that is missing.
std::u16string PatchLockFileIn(const std::u16string& programFolder, uint32_t oneVersion, uint32_t otherVersion);

// The other way, for what a listing of the turns' folder finds: true, with the
// versions (the first the older), only for a name as the above makes it.
bool VersionsOfPatchLockName(const std::u16string& name, uint32_t* olderVersion, uint32_t* newerVersion);

}  // namespace ranvik

#endif  // RANVIK_FORMAT_PROGRAM_FOLDER_H_
