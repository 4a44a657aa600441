// One update of a local database from a publisher's web folder, as
// docs/protocol.md describes it under "Updating a client": the releases from
// manifest.txt, and the target from the manifest that one of the client's
// keys signed or, without keys, from versions.txt; the routes tried in
// order of their size, every step checked, and the database replaced, whole,
// only by the target, and never by an older release unless asked.
//
// One update at a time per call; calls with separate arguments may run in
// any number of threads.
#ifndef RANVIK_CLIENT_UPDATE_H_
#define RANVIK_CLIENT_UPDATE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "format/signify_files.h"
#include "platform/http.h"
#include "platform/status.h"
#include "ranvik/client.h"

namespace ranvik {

struct UpdateRequest {
  std::string dbPath;   // UTF-8
  std::string baseUrl;  // http:// or https://, with or without a final '/'
  platform::HttpSettings http;
  // The publisher's keys; with none the manifest is taken unsigned.
  std::vector<PublicKey> keys;
  bool allowOlder = false;   // may replace DB by an older release
  uint32_t maxAgeDays = 0;   // refuses a manifest written longer ago; 0 for any age
  bool replaceNonDatabase = true;  // a file at dbPath that is no database is replaced, as a missing one
  bool waitForTurn = true;         // for another update of dbPath, else TryLater
};

// Takes the database at request.dbPath to the newest release. Fills *report
// as far as the update got. On success *notes holds the failures of the
// routes tried before the one that worked, one a line; on failure the error
// names every route's failure.
Status UpdateDatabase(const UpdateRequest& request, ranvik_update_report* report, std::string* notes);

// What UpdateDatabase would do, without its turn and writing nothing: the
// route it would try first into *plan, and that route's files, one a line,
// into *files.
Status PlanUpdate(const UpdateRequest& request, ranvik_update_plan* plan, std::string* files);

}  // namespace ranvik

#endif  // RANVIK_CLIENT_UPDATE_H_
