// One run of Dropshelf: the release of the database named by argument 1.
//
// Validates the database, archives a copy as dat/<version>.dat (never over an
// existing one), replaces the version list in versions.ini by the new version
// and publishes it as web/versions.txt, then starts one Difforge per version
// that was listed and is archived in dat, each in web/<newer version>, and
// publishes the full copies and the manifest of the archived releases
// (publisher/publish_release_files.h) before it shows its message. The dat
// and web folders, the list and the generator lie beside the program. Answers
// with exactly one message and returns the message's result.
//
// A list file that exists but cannot be read, or is larger than a version
// list can be, ends the run before anything is archived. When replacing or
// publishing the list fails, the run is undone: the list file gets its
// earlier bytes back (or is removed) and the archive is removed. When a listed
// line names no archived version, or a patch folder or a generator start
// fails, the other versions still get theirs; when a full copy or the manifest
// cannot be made, the release stands. All of these end with the failure
// notice, and the operator is told the reason of each failed step.
// Single-threaded.
#ifndef RANVIK_PUBLISHER_RELEASE_DRIVER_H_
#define RANVIK_PUBLISHER_RELEASE_DRIVER_H_

#include <string>
#include <vector>

#include "platform/status.h"
#include "publisher/operator.h"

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

// Everything that a run builds from the program folder; the operator's tool
// builds the same from the folder it is given.
struct ReleasePaths {
  std::u16string datFolder;
  std::u16string webFolder;
  std::u16string listFile;
  std::u16string publishedList;
  std::u16string generator;
};

// `folder` ends with its separator.
ReleasePaths PathsBeside(const std::u16string& folder);

}  // namespace ranvik

#endif  // RANVIK_PUBLISHER_RELEASE_DRIVER_H_
