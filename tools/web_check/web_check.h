// The check of a program folder's web/ folder before it is uploaded, and its
// repair. The check holds web/ against the releases archived in dat/:
//
//   - the manifest lists exactly the archives, each with its record count,
//     size, SHA-256 and records digest, and the full copies of the two that
//     have one (publisher/publish_release_files.h) with their sizes;
//   - those two full copies decode to their archives byte for byte, and no
//     other release has one;
//   - every patch web/<newer>/<older>-<newer>.dif has a good header CRC,
//     decodes, and applied to the older archive's records gives the newer
//     archive's records: what a client checks (the layout of the archive's
//     file plays no part);
//   - every release but the first has the patch from the release before it;
//   - no patch is still being made (its generator holds the pair's lock,
//     format/program_folder.h) or left half-made (a temporary file in a
//     patch folder that no generator is making);
//   - web/versions.txt is the byte copy of versions.ini, read as a client
//     reads it, and names an archived release, which the manifest names as
//     its target; a warning when that is older than the newest archive (an
//     older release dropped: clients that took the newer one do not go back);
//   - with a secret key in the program folder, web/manifest.txt.sig is its
//     signature of the manifest.
//   - no release was left stopped halfway (release.journal): until it is
//     finished or undone, every release is refused;
//   - nothing inside dat/, web/ (at any level) or generator-slots/ is a
//     symbolic link, which our programs neither follow nor write through.
//
// Whatever does not hold is one finding, with the file it concerns. The check
// reads and changes nothing. The repair makes what a release would have made:
// the missing or damaged patches (by running the program folder's Difforge
// as Dropshelf starts it, and waiting for it), the full copies and the
// manifest (publisher/publish_release_files.h) and the published list.
//
// Single-threaded. The folder should not change meanwhile: a release that
// runs during a check shows up as findings.
#ifndef RANVIK_TOOLS_WEB_CHECK_WEB_CHECK_H_
#define RANVIK_TOOLS_WEB_CHECK_WEB_CHECK_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"
#include "tools/web_check/patch_wait.h"

namespace ranvik {

enum class WebFindingKind {
  kFolder,           // dat/, web/ or a patch folder cannot be listed
  kArchive,          // an archive in dat/ that is no database of its version
  kVersionList,      // web/versions.txt
  kManifest,         // web/manifest.txt
  kFullCopy,         // web/full/<version>.dat.lzma
  kPatch,            // a patch that is damaged or does not lead to its newer archive
  kMissingPatch,     // the patch from one release to the next is not there
  kPatchInProgress,  // a temporary file in a patch folder that no generator is making: left half-made
  kPatchBeingMade,   // a patch whose generator is at work (holds its pair's lock)
  kOlderListed,      // a warning: the list names a release older than the newest archive
  kJournal,          // release.journal: a release stopped halfway
  kLink,             // a symbolic link inside dat/, web/ or generator-slots/
};

// What the repair does about a finding.
enum class WebRepairAction {
  kNone,             // nothing it can do
  kMakePatch,        // runs Difforge for the finding's pair of versions
  kRemoveTemporary,  // makes the pair's patch if it is missing, then removes the temporary file
  kMakeFullCopy,     // remakes the full copy and the manifest
  kMakeManifest,     // rebuilds the manifest from dat/
  kPublishList,      // copies versions.ini to web/versions.txt
  kWaitForGenerator, // waits for the generator at work, and checks again
};

struct WebFinding {
  WebFindingKind kind;
  std::string path;     // the file concerned, UTF-8
  std::string problem;  // one line
  // False for a warning: a folder fit to upload, in a state the operator should know of.
  bool isProblem = true;
  WebRepairAction repair = WebRepairAction::kNone;
  // The patch's versions, for kMakePatch and (when its name tells them) kRemoveTemporary.
  bool hasPair = false;
  uint32_t olderVersion = 0;
  uint32_t newerVersion = 0;
};

// The kind's name for scripts: "folder", "archive", "version_list",
// "manifest", "full_copy", "patch", "missing_patch", "patch_in_progress",
// "patch_being_made", "older_listed", "journal", "link".
const char* WebFindingKindName(WebFindingKind kind);

// Checks the web/ folder of `programFolder` (which ends with its separator).
// The findings come by check: the archives with their full copies, the
// manifest, the patch folders, the chain of patches, the version list.
std::vector<WebFinding> CheckWebFolder(const std::u16string& programFolder);

// A line for the operator when the program folder holds no secret key, so
// that its manifests go unsigned; "" when it holds one.
std::string UnsignedNote(const std::u16string& programFolder);

// One step that the repair took.
struct WebRepair {
  std::string path;    // the file made or removed, UTF-8
  std::string action;  // what it did when it succeeded: "made the patch", ...
  Status outcome;
};

// The number of findings that are problems, not warnings.
size_t CountProblems(const std::vector<WebFinding>& findings);

// Takes the release lock (waiting as a release does), finishes or undoes a
// release that was cut off, waits for the generators at work
// (WaitForGenerators) without the lock, checks the folder, and lets the lock
// go while it runs the generators of the missing or damaged patches, each
// waiting for its turn among the generators; then takes the lock again for
// the full copies, the manifest and the published list, and checks the
// folder again. A release dropped meanwhile waits only for the lock's
// holder. A lock that cannot be taken or a recovery that fails is a failed
// repair, and nothing else is repaired then. *repairs gets the steps taken,
// *findings what the second check found.
void RepairWebFolder(const std::u16string& programFolder, std::vector<WebRepair>* repairs,
                     std::vector<WebFinding>* findings);

}  // namespace ranvik

#endif  // RANVIK_TOOLS_WEB_CHECK_WEB_CHECK_H_
