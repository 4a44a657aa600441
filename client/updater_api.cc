// The updater's handle in the C interface: its settings, the report of its
// last update and its message.
#include <new>
#include <string>

#include "client/c_interface.h"
#include "client/updater.h"

using ranvik::Status;

namespace {

constexpr uint32_t kMostRetries = 10;

Status InvalidSetting(const std::string& reason) { return Status::InvalidArgument("", reason); }

}  // namespace

extern "C" {

const char* ranvik_error_name(int32_t error) {
  static const char* const kNames[] = {
      "ok",         "invalid argument", "out of memory",   "not found",       "input/output",
      "not a database", "bad patch",    "patch mismatch",  "result mismatch", "network",
      "bad publication", "try later",   "too large",       "internal",
  };
  static_assert(sizeof kNames / sizeof kNames[0] == RANVIK_ERROR_INTERNAL + 1, "a name for every error value");
  if (error < 0 || error >= static_cast<int32_t>(sizeof kNames / sizeof kNames[0])) return "unknown";
  return kNames[error];
}

ranvik_updater* ranvik_updater_new(void) { return new (std::nothrow) ranvik_updater(); }

void ranvik_updater_free(ranvik_updater* updater) { delete updater; }

int32_t ranvik_updater_set_timeouts(ranvik_updater* updater, uint32_t connect_ms, uint32_t stall_seconds) {
  if (updater == nullptr) return RANVIK_ERROR_INVALID_ARGUMENT;
  return ranvik::RunGuarded(&updater->message, [&] {
    if (connect_ms == 0 || stall_seconds == 0) return InvalidSetting("a timeout of 0");
    updater->http.connectTimeoutMs = connect_ms;
    updater->http.stallTimeoutSeconds = stall_seconds;
    return Status::OK();
  });
}

int32_t ranvik_updater_set_retries(ranvik_updater* updater, uint32_t retries) {
  if (updater == nullptr) return RANVIK_ERROR_INVALID_ARGUMENT;
  return ranvik::RunGuarded(&updater->message, [&] {
    if (retries > kMostRetries) return InvalidSetting("more than " + std::to_string(kMostRetries) + " retries");
    updater->http.retries = retries;
    return Status::OK();
  });
}

int32_t ranvik_updater_set_progress(ranvik_updater* updater, ranvik_progress_fn progress, void* context) {
  if (updater == nullptr) return RANVIK_ERROR_INVALID_ARGUMENT;
  updater->progress = progress;
  updater->progressContext = context;
  updater->message.clear();
  return RANVIK_OK;
}

int32_t ranvik_updater_set_replace_non_database(ranvik_updater* updater, int32_t replace) {
  if (updater == nullptr) return RANVIK_ERROR_INVALID_ARGUMENT;
  updater->replaceNonDatabase = replace != 0;
  updater->message.clear();
  return RANVIK_OK;
}

int32_t ranvik_updater_set_wait_for_turn(ranvik_updater* updater, int32_t wait) {
  if (updater == nullptr) return RANVIK_ERROR_INVALID_ARGUMENT;
  updater->waitForTurn = wait != 0;
  updater->message.clear();
  return RANVIK_OK;
}

int32_t ranvik_updater_report(const ranvik_updater* updater, ranvik_update_report* report) {
  if (updater == nullptr || report == nullptr) return RANVIK_ERROR_INVALID_ARGUMENT;
  *report = updater->report;
  return RANVIK_OK;
}

const char* ranvik_updater_message(const ranvik_updater* updater) {
  return updater != nullptr ? updater->message.c_str() : "";
}

}  // extern "C"
