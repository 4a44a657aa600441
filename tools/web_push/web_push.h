// The upload of a program folder's web/ folder to where clients fetch it
// (push_destination.h), in the order that keeps what every client sees
// consistent, whenever it looks:
//
//   1. every file but the lists: the patches and full copies that the new
//      manifest and list name are there before either;
//   2. the signature files of the manifest (manifest.txt.*), one by one,
//      each before the manifest that it signs, then manifest.txt;
//   3. versions.txt, which sends clients to the new release;
//   4. last, the removal of what web/ no longer holds (the full copy of a
//      release that has left the two newest), which no list names any more.
//
// A temporary file is never uploaded. The push first takes the release lock,
// so that no release changes web/ while it runs (a release dropped meanwhile
// waits for it as for another release), then runs the web check. The lists
// fetched back over HTTP show whether the server gives what web/ holds.
// Single-threaded.
#ifndef RANVIK_TOOLS_WEB_PUSH_WEB_PUSH_H_
#define RANVIK_TOOLS_WEB_PUSH_WEB_PUSH_H_

#include <string>
#include <vector>

#include "platform/status.h"
#include "tools/web_check/web_check.h"
#include "tools/web_push/push_destination.h"

namespace ranvik {

struct PushReport {
  std::vector<WebFinding> findings;  // the web check's
  std::vector<std::string> steps;    // one line for each step done: "sent manifest.txt"
};

// Pushes the web/ folder of `programFolder` (which ends with its separator)
// to `destination`. A web check with findings stops it before anything is
// sent (BadPublication) unless `force`. A step that fails stops it, so that
// nothing of a later step is sent.
Status PushWebFolder(const std::u16string& programFolder, const std::string& destination, DestinationKind kind,
                     bool force, PushReport* report);

// One list fetched back from the server.
struct ServedList {
  std::string url;
  Status fetched;
  bool same = false;  // the server's bytes are web/'s
};

// Fetches versions.txt, manifest.txt and its signature files from below
// `baseUrl`, as a client does (asking caches for a fresh copy), and compares
// each with the file of web/.
std::vector<ServedList> CompareServedLists(const std::u16string& programFolder, const std::string& baseUrl);

}  // namespace ranvik

#endif  // RANVIK_TOOLS_WEB_PUSH_WEB_PUSH_H_
