// ranvik_update: the updater's settings and report around one update.
#include <string>

#include "client/c_interface.h"
#include "client/update.h"
#include "client/updater.h"

extern "C" int32_t ranvik_update(ranvik_updater* updater, const char* db_path, const char* base_url) {
  if (updater == nullptr) return RANVIK_ERROR_INVALID_ARGUMENT;
  updater->report = ranvik_update_report{};
  std::string notes;
  const int32_t error = ranvik::RunGuarded(&updater->message, [&] {
    ranvik::UpdateRequest request{db_path == nullptr ? "" : db_path, base_url == nullptr ? "" : base_url,
                                  updater->http, updater->keys, updater->allowOlder, updater->maxAgeDays};
    if (updater->progress != nullptr) {
      request.http.progress = [updater](const std::string& url, uint64_t received, uint64_t total) {
        updater->progress(updater->progressContext, url.c_str(), received, total);
        return true;
      };
    } else if (updater->progressCheck != nullptr) {
      request.http.progress = [updater](const std::string& url, uint64_t received, uint64_t total) {
        return updater->progressCheck(updater->progressContext, url.c_str(), received, total) == 0;
      };
    }
    return ranvik::UpdateDatabase(request, &updater->report, &notes);
  });
  if (error == RANVIK_OK) updater->message = notes;
  return error;
}
