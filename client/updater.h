// The state behind a ranvik_updater handle.
#ifndef RANVIK_CLIENT_UPDATER_H_
#define RANVIK_CLIENT_UPDATER_H_

#include <string>

#include "platform/http.h"
#include "ranvik/client.h"

struct ranvik_updater {
  platform::HttpSettings http;
  ranvik_progress_fn progress = nullptr;
  void* progressContext = nullptr;
  bool replaceNonDatabase = true;
  bool waitForTurn = true;
  ranvik_update_report report{};
  std::string message;
};

#endif  // RANVIK_CLIENT_UPDATER_H_
