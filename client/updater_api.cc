// The updater's handle in the C interface: its settings, the report of its
// last update and its message.
#include <new>
#include <string>

#include "client/c_interface.h"
#include "client/updater.h"
#include "platform/program_version.h"

using ranvik::Status;

namespace {

// The bound is inclusive: 10 retries are accepted, 11 are refused.
constexpr uint32_t kMostRetries = 10;

Status InvalidSetting(const std::string& reason) { return Status::InvalidArgument("", reason); }

}  // namespace

extern "C" {

const char* ranvik_client_version(void) { return platform::kProgramVersion; }

const char* ranvik_error_name(int32_t error) {
  // The position in this table is the error's value, so the order matters: 0 gives "ok", 9
  // "network" and 19 "cancelled".
  static const char* const kNames[] = {
      "ok",         "invalid argument", "out of memory",   "not found",       "input/output",
      "not a database", "bad patch",    "patch mismatch",  "result mismatch", "network",
      "bad publication", "try later",   "too large",       "internal",        "unsigned",
      "unknown key",    "bad signature", "older release", "stale publication", "cancelled",
  };
  // This compares only the count, with RANVIK_ERROR_CANCELLED as the last value; it does not
  // notice two names swapped. A value added after that one needs both a new name and a new last
  // constant here.
  static_assert(sizeof kNames / sizeof kNames[0] == RANVIK_ERROR_CANCELLED + 1, "a name for every error value");
  // The size is cast to a signed type so that the comparison stays signed; -1 and 20 both give
  // "unknown" instead of reading outside the table.
  if (error < 0 || error >= static_cast<int32_t>(sizeof kNames / sizeof kNames[0])) return "unknown";
  return kNames[error];
}

// A failed allocation of the handle gives NULL instead of an exception, which must not cross into
// C callers.
ranvik_updater* ranvik_updater_new(void) { return new (std::nothrow) ranvik_updater(); }

// NULL is allowed, as delete ignores it. Pointers obtained from ranvik_updater_message end with
// the handle.
void ranvik_updater_free(ranvik_updater* updater) { delete updater; }

int32_t ranvik_updater_set_timeouts(ranvik_updater* updater, uint32_t connect_ms, uint32_t stall_seconds) {
  // The check stands before RunGuarded because the message it is given lies inside the handle.
  if (updater == nullptr) return RANVIK_ERROR_INVALID_ARGUMENT;
  return ranvik::RunGuarded(&updater->message, [&] {
    // Both values are checked before either is stored, so a refused call leaves both earlier
    // timeouts in force.
    if (connect_ms == 0 || stall_seconds == 0) return InvalidSetting("a timeout of 0");
    updater->http.connectTimeoutMs = connect_ms;
    updater->http.stallTimeoutSeconds = stall_seconds;
    return Status::OK();
  });
}

int32_t ranvik_updater_set_max_time(ranvik_updater* updater, uint32_t seconds) {
  if (updater == nullptr) return RANVIK_ERROR_INVALID_ARGUMENT;
  return ranvik::RunGuarded(&updater->message, [&] {
    // 0 is refused rather than taken to mean "no limit".
    if (seconds == 0) return InvalidSetting("a time limit of 0");
    updater->http.maxTimeSeconds = seconds;
    return Status::OK();
  });
}

int32_t ranvik_updater_set_retries(ranvik_updater* updater, uint32_t retries) {
  if (updater == nullptr) return RANVIK_ERROR_INVALID_ARGUMENT;
  return ranvik::RunGuarded(&updater->message, [&] {
    // 0 passes.
    if (retries > kMostRetries) return InvalidSetting("more than " + std::to_string(kMostRetries) + " retries");
    updater->http.retries = retries;
    return Status::OK();
  });
}

int32_t ranvik_updater_set_progress(ranvik_updater* updater, ranvik_progress_fn progress, void* context) {
  if (updater == nullptr) return RANVIK_ERROR_INVALID_ARGUMENT;
  // The two kinds of callback share one context, so setting one clears the other and the later
  // call wins. A NULL callback here leaves neither set.
  updater->progress = progress;
  updater->progressCheck = nullptr;
  updater->progressContext = context;
  // Setters that do not go through RunGuarded clear the message themselves, so that the text of an
  // earlier failure does not outlast a successful call.
  updater->message.clear();
  return RANVIK_OK;
}

int32_t ranvik_updater_set_progress_check(ranvik_updater* updater, ranvik_progress_check_fn progress, void* context) {
  if (updater == nullptr) return RANVIK_ERROR_INVALID_ARGUMENT;
  updater->progress = nullptr;
  updater->progressCheck = progress;
  updater->progressContext = context;
  updater->message.clear();
  return RANVIK_OK;
}

int32_t ranvik_updater_set_replace_non_database(ranvik_updater* updater, int32_t replace) {
  if (updater == nullptr) return RANVIK_ERROR_INVALID_ARGUMENT;
  // Every nonzero value counts as true, including negative ones.
  updater->replaceNonDatabase = replace != 0;
  updater->message.clear();
  return RANVIK_OK;
}

int32_t ranvik_updater_set_public_keys(ranvik_updater* updater, const char* const* keys, uint32_t count) {
  if (updater == nullptr) return RANVIK_ERROR_INVALID_ARGUMENT;
  return ranvik::RunGuarded(&updater->message, [&] {
    // A count of 0 is accepted even with NULL keys, and leaves the updater with an empty list.
    if (count > 0 && keys == nullptr) return InvalidSetting("no keys for a count of " + std::to_string(count));
    // The keys are decoded into a separate list, so that a bad third key does not leave the first
    // two installed.
    std::vector<ranvik::PublicKey> decoded(count);
    for (uint32_t k = 0; k < count; ++k) {
      // Messages count keys from 1: a NULL at keys[0] is reported as key 1.
      if (keys[k] == nullptr) return InvalidSetting("key " + std::to_string(k + 1) + " is NULL");
      const Status status = ranvik::DecodePublicKey(keys[k], &decoded[k]);
      // Whatever code the decoder gave, the caller gets an invalid argument, with the key's number
      // in the message.
      if (!status.ok()) return status.Within("key " + std::to_string(k + 1)).As(Status::Code::kInvalidArgument);
    }
    // The new list replaces the earlier one; keys are not added up over calls.
    updater->keys = decoded;
    return Status::OK();
  });
}

int32_t ranvik_updater_set_allow_older(ranvik_updater* updater, int32_t allow) {
  if (updater == nullptr) return RANVIK_ERROR_INVALID_ARGUMENT;
  updater->allowOlder = allow != 0;
  updater->message.clear();
  return RANVIK_OK;
}

int32_t ranvik_updater_set_wait_for_turn(ranvik_updater* updater, int32_t wait) {
  if (updater == nullptr) return RANVIK_ERROR_INVALID_ARGUMENT;
  updater->waitForTurn = wait != 0;
  updater->message.clear();
  return RANVIK_OK;
}

int32_t ranvik_updater_set_max_age(ranvik_updater* updater, uint32_t days) {
  if (updater == nullptr) return RANVIK_ERROR_INVALID_ARGUMENT;
  // Every number of days is taken, 0 included, which is also the field's initial value.
  updater->maxAgeDays = days;
  updater->message.clear();
  return RANVIK_OK;
}

// The text settings of HTTP: NULL is "", the platform's default.
static int32_t SetText(ranvik_updater* updater, std::string platform::HttpSettings::*setting, const char* text) {
  if (updater == nullptr) return RANVIK_ERROR_INVALID_ARGUMENT;
  return ranvik::RunGuarded(&updater->message, [&] {
    // The string member takes a copy, so the caller may release its text after the call.
    updater->http.*setting = text == nullptr ? "" : text;
    return Status::OK();
  });
}

int32_t ranvik_updater_set_ca_file(ranvik_updater* updater, const char* path) {
  return SetText(updater, &platform::HttpSettings::caFile, path);
}

int32_t ranvik_updater_set_proxy(ranvik_updater* updater, const char* proxy) {
  return SetText(updater, &platform::HttpSettings::proxy, proxy);
}

int32_t ranvik_updater_set_user_agent(ranvik_updater* updater, const char* user_agent) {
  return SetText(updater, &platform::HttpSettings::userAgent, user_agent);
}

int32_t ranvik_updater_report(const ranvik_updater* updater, ranvik_update_report* report) {
  if (updater == nullptr || report == nullptr) return RANVIK_ERROR_INVALID_ARGUMENT;
  *report = updater->report;
  return RANVIK_OK;
}

int32_t ranvik_updater_report_field(const ranvik_updater* updater, int32_t field, uint64_t* value) {
  // The handle is const here, so a refusal shows only in the return value and leaves the message
  // as it was.
  if (updater == nullptr || value == nullptr) return RANVIK_ERROR_INVALID_ARGUMENT;
  const ranvik_update_report& report = updater->report;
  switch (field) {
    case RANVIK_REPORT_OLD_VERSION: *value = report.old_version; break;
    case RANVIK_REPORT_NEW_VERSION: *value = report.new_version; break;
    case RANVIK_REPORT_CHANGED: *value = static_cast<uint64_t>(report.changed); break;
    case RANVIK_REPORT_ROUTE: *value = static_cast<uint64_t>(report.route); break;
    case RANVIK_REPORT_STEPS: *value = report.steps; break;
    case RANVIK_REPORT_FAILED_ROUTES: *value = report.failed_routes; break;
    case RANVIK_REPORT_BYTES_DOWNLOADED: *value = report.bytes_downloaded; break;
    // An unknown field returns before anything is written, so *value keeps what the caller had in
    // it.
    default: return RANVIK_ERROR_INVALID_ARGUMENT;
  }
  return RANVIK_OK;
}

const char* ranvik_updater_message(const ranvik_updater* updater) {
  // The pointer leads into the handle's own string: it holds only until the message next changes
  // or the handle is freed, so a caller that needs the text longer must copy it. A NULL handle
  // gives an empty string, not NULL.
  return updater != nullptr ? updater->message.c_str() : "";
}

}  // extern "C"
