// ranvik_update and ranvik_update_check: the updater's settings and report
// around one update or its plan.
#include <string>

#include "client/c_interface.h"
#include "client/update.h"
#include "client/updater.h"

namespace {

// The request that the updater's settings make for `db_path` and `base_url`.
ranvik::UpdateRequest RequestOf(ranvik_updater* updater, const char* db_path, const char* base_url) {
  // A null path or URL becomes an empty string, which the update refuses as an invalid argument.
  // The values go by position into the first six fields of UpdateRequest, so their order must
  // match that struct.
  ranvik::UpdateRequest request{db_path == nullptr ? "" : db_path, base_url == nullptr ? "" : base_url,
                                updater->http, updater->keys, updater->allowOlder, updater->maxAgeDays};
  request.replaceNonDatabase = updater->replaceNonDatabase;
  request.waitForTurn = updater->waitForTurn;
  // When both callbacks are set, progress wins and progressCheck is not called.
  if (updater->progress != nullptr) {
    request.http.progress = [updater](const std::string& url, uint64_t received, uint64_t total) {
      updater->progress(updater->progressContext, url.c_str(), received, total);
      return true;
    };
  } else if (updater->progressCheck != nullptr) {
    // A nonzero result from progressCheck becomes false. The lambda keeps the bare updater
    // pointer, so the updater must outlive the request.
    request.http.progress = [updater](const std::string& url, uint64_t received, uint64_t total) {
      return updater->progressCheck(updater->progressContext, url.c_str(), received, total) == 0;
    };
  }
  return request;
}

}  // namespace

extern "C" int32_t ranvik_update(ranvik_updater* updater, const char* db_path, const char* base_url) {
  if (updater == nullptr) return RANVIK_ERROR_INVALID_ARGUMENT;
  // Cleared first and then filled in place, so after a failure it still shows the bytes downloaded
  // and the routes that failed.
  updater->report = ranvik_update_report{};
  std::string notes;
  const int32_t error = ranvik::RunGuarded(&updater->message, [&] {
    return ranvik::UpdateDatabase(RequestOf(updater, db_path, base_url), &updater->report, &notes);
  });
  // After success the message lists the routes that failed before the one that worked, and is
  // empty if none did.
  if (error == RANVIK_OK) updater->message = notes;
  return error;
}

extern "C" int32_t ranvik_update_check(ranvik_updater* updater, const char* db_path, const char* base_url,
                                       ranvik_update_plan* plan) {
  // Returns before the updater's message is touched, so the code is all the caller gets.
  if (updater == nullptr || plan == nullptr) return RANVIK_ERROR_INVALID_ARGUMENT;
  *plan = ranvik_update_plan{};
  std::string files;
  const int32_t error = ranvik::RunGuarded(
      &updater->message, [&] { return ranvik::PlanUpdate(RequestOf(updater, db_path, base_url), plan, &files); });
  // The message carries the first route's files, or nothing when the database is up to date. The
  // updater's report keeps its earlier contents.
  if (error == RANVIK_OK) updater->message = files;
  return error;
}
