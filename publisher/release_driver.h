// One run of Dropshelf: the release of the database named by argument 1.
//
// Validates the database (a path that cannot be read is told why beside the
// drop prompt), archives the bytes that were validated as
// dat/<version>.dat (never over an existing one), replaces the version list
// in versions.ini by the new version and publishes it as web/versions.txt,
// publishes the full copies and the manifest of the archived releases
// (publisher/publish_release_files.h), then starts one Difforge per version
// that was listed and is archived in dat, each in web/<newer version>, and
// shows its message. The full copy comes before the generators, which would
// slow its compression (and so the message) a few times over. The dat and web
// folders, the list and the generator lie beside the program. Answers with
// exactly one message and returns the message's result.
//
// Runs of one program folder take turns through its release lock, and each
// first finishes or undoes a run that was stopped halfway
// (release_recovery.h); a run that cannot take its turn within the lock's
// patience ends with the failure notice. A run keeps a journal of what it is
// doing from before its first change until after its last.
//
// A database of version 0 (its version record holds no date), which no
// client takes, ends the run with the failure notice before anything is
// touched. A list file that exists but cannot be read, or is larger than a
// version list can be, ends the run before anything is archived, and so does an
// archive that cannot be made for any reason other than that it exists
// already (the duplicate notice). When replacing or publishing the list
// fails, the run is undone: the list file gets its earlier bytes back (or is
// removed) and the archive is removed; an archive that the list still names
// because its earlier bytes could not be put back stays, recorded for the
// next run to finish. When a listed line names no archived version, or a
// patch folder or a generator start fails, the other versions still get
// theirs; when a full copy or the manifest cannot be made, the release
// stands. All of these end with the failure notice, and the operator is told
// the reason of each failed step. Single-threaded.
#ifndef RANVIK_PUBLISHER_RELEASE_DRIVER_H_
#define RANVIK_PUBLISHER_RELEASE_DRIVER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "database/ranvik_reader.h"
#include "platform/status.h"
#include "publisher/operator.h"
#include "format/split_list.h"

namespace ranvik {

// The running program's file, as the system tells it: its full path, or the
// reason why it could not.
struct ProgramFile {
  Status found;
  std::u16string path;
};

// `arguments` as the command line gives them (argument 0 the program).
// `theOperator` is shown the message and told of failures.
int RunRelease(const std::vector<std::u16string>& arguments, const ProgramFile& program, Operator* theOperator);

// What a release came to; Dropshelf answers each with its message, the
// operator's tool with its exit status.
enum class ReleaseOutcome {
  kReleased,   // archived, listed, published, every generator started
  kDuplicate,  // the version is listed or archived already; nothing changed
  kFailed,     // a step failed (told to the operator); the folder is in the old or the new state
};

// The release of the database `database` that `reader` holds (an open
// reader refused whatever is no database; version 0, which no client takes,
// is refused here) into the
// program folder `programFolder` (which ends with its separator): the run that
// the header's first paragraphs describe, in its turn under the release lock.
// A folder that the programs cannot keep their files in
// (platform::CheckFolderIsWritable) fails before anything is touched.
// A dry run takes no lock and changes nothing: it tells the generators that
// it would start and answers kReleased where the release would be made.
ReleaseOutcome ReleaseDatabase(const std::u16string& database, const RanvikReader& reader,
                               const std::u16string& programFolder, bool dryRun, Operator* theOperator);

// Everything that a run builds from the program folder; the operator's tool
// builds the same from the folder it is given.
struct ReleasePaths {
  std::u16string programFolder;  // ends with its separator
  std::u16string datFolder;
  std::u16string webFolder;
  std::u16string listFile;
  std::u16string publishedList;
  std::u16string generator;
  std::u16string lockFile;  // whose lock the runs take in turn
  std::u16string journal;   // what a run in progress is doing
};

// `folder` ends with its separator.
ReleasePaths PathsBeside(const std::u16string& folder);

// Publishes what a release puts on the web once its list is in place. A run
// and the finishing of a stopped one (release_recovery.h) both publish here.
Status PublishRelease(const ReleasePaths& paths);

// Starts one generator per listed line, in the patch folder of the newer of
// the two versions. Goes on past a failure; true when every one started.
bool StartGenerators(const ReleasePaths& paths, const SplitList& listed, uint32_t version,
                     const std::u16string& archive, Operator* theOperator);

// Makes the full copies and the manifest of the archived releases beside the
// patches (publisher/publish_release_files.h), signed with the program
// folder's key when it has one; a failure (a key that cannot be used among
// them) is reported and changes nothing that the release itself made. True
// when both are in place.
bool PublishFullReleases(const ReleasePaths& paths, uint32_t version, Operator* theOperator);

}  // namespace ranvik

#endif  // RANVIK_PUBLISHER_RELEASE_DRIVER_H_
