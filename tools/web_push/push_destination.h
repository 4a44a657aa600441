// Where `ranvik web push` uploads a web/ folder, and what takes the files
// there. A destination is one of three forms:
//
//   - a folder of this machine, which we write ourselves: each file under a
//     temporary name beside its own, renamed once it is whole;
//   - an rsync target, "HOST:PATH" or "USER@HOST:PATH", through rsync over
//     ssh (or the remote shell that RSYNC_RSH names), which writes each file
//     under a temporary name too and renames it;
//   - an rclone remote, "REMOTE:BUCKET/PATH", through rclone (its
//     configuration file as rclone finds it, or RCLONE_CONFIG), which puts
//     each object whole: S3-compatible object storage and most hosting
//     services.
//
// Files are named by their paths below web/, '/' between levels. Neither a
// destination nor its tool ever takes or leaves a temporary file of web/
// (a name that holds ".tmp"). Single-threaded.
#ifndef RANVIK_TOOLS_WEB_PUSH_PUSH_DESTINATION_H_
#define RANVIK_TOOLS_WEB_PUSH_PUSH_DESTINATION_H_

#include <memory>
#include <string>
#include <vector>

#include "platform/status.h"

namespace ranvik {

enum class DestinationKind { kFolder, kRsync, kRclone };

// How the text of a destination reads. With `rclone` it is an rclone
// remote. Otherwise it is a folder when it is an absolute path (on Windows
// also one with a drive letter), starts with "./" or "../", or has no ':'
// before its first '/'; and an rsync target when it has, as rsync itself
// reads it.
DestinationKind KindOfDestination(const std::string& destination, bool rclone);

// True for a name that platform/ gives a file while it is being written, or
// that another tool gives a temporary file: one that holds ".tmp".
bool IsTemporaryName(const std::string& path);

// The files below `folder` (paths relative to it, '/' between levels),
// without temporary ones, in name order.
Status ListFilesBelow(const std::u16string& folder, std::vector<std::string>* files);

class PushDestination {
 public:
  virtual ~PushDestination() = default;

  // Makes each of `files` there what it is in web/, in any order among
  // them; each file appears whole. Unchanged files may be left as they are.
  // Objects put through rclone carry `cacheControl` as their Cache-Control
  // header; a web server gives its own (see the README's hosting section).
  virtual Status Upload(const std::vector<std::string>& files, const std::string& cacheControl) = 0;

  // Removes every file there that web/ does not hold (temporary files
  // there as well).
  virtual Status RemoveOthers(const std::vector<std::string>& held) = 0;
};

// The destination `destination` of the kind given, for the web/ folder of
// `programFolder` (which ends with its separator). The tool of an rsync or
// rclone destination must be on PATH; the list of files that it is handed
// is written to `programFolder`/web-push.files for each upload (the caller
// holds the release lock, so no other push writes it meanwhile).
Status OpenDestination(const std::u16string& programFolder, const std::string& destination, DestinationKind kind,
                       std::unique_ptr<PushDestination>* opened);

}  // namespace ranvik

#endif  // RANVIK_TOOLS_WEB_PUSH_PUSH_DESTINATION_H_
