// The state behind a ranvik_updater handle.
#ifndef RANVIK_CLIENT_UPDATER_H_
#define RANVIK_CLIENT_UPDATER_H_

#include <string>
#include <vector>

#include "format/signify_files.h"
#include "platform/http.h"
#include "ranvik/client.h"

struct ranvik_updater {
  platform::HttpSettings http;
  std::vector<ranvik::PublicKey> keys;
  bool allowOlder = false;
  uint32_t maxAgeDays = 0;
  // At most one of the two callbacks is set.
  ranvik_progress_fn progress = nullptr;
  ranvik_progress_check_fn progressCheck = nullptr;
  void* progressContext = nullptr;
  bool replaceNonDatabase = true;
  bool waitForTurn = true;
  ranvik_update_report report{};
  std::string message;
};

#endif  // RANVIK_CLIENT_UPDATER_H_
