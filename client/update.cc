#include "client/update.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <new>
#include <vector>

#include "client/local_database.h"
#include "client/patch_step.h"
#include "format/release_names.h"
#include "format/published_names.h"
#include "client/route_probe.h"
#include "format/target_version.h"
#include "client/update_routes.h"
#include "database/little_endian.h"
#include "format/full_copy.h"
#include "platform/digest.h"
#include "platform/file_lock.h"
#include "platform/platform.h"
#include "platform/utf.h"
#include "format/records_digest.h"
#include "format/release_manifest.h"
#include "format/version_list.h"

namespace ranvik {
namespace {

// A signature is a short text; this bound is far above any real one.
constexpr uint64_t kLargestSignature = uint64_t{64} << 10;
constexpr int64_t kSecondsPerDay = 86400;

// A failed request is a failed download, unless the URL or the reply's size
// was refused or the caller cancelled it.
Status RequestFailure(const Status& status) {
  return status.IsInvalidArgument() || status.code() == Status::Code::kCancelled ? status
                                                                                 : status.As(Status::Code::kNetwork);
}

// A local file that could not be written or read again is an input/output failure.
Status LocalFailure(const Status& status) { return status.As(Status::Code::kIoError); }

bool IsHttpUrl(const std::string& url) {
  return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

std::string KeyNumberText(const std::string& keyNumber) {
  static const char kHexDigits[] = "0123456789abcdef";
  std::string text;
  for (const char c : keyNumber) {
    text += kHexDigits[static_cast<uint8_t>(c) >> 4];
    text += kHexDigits[static_cast<uint8_t>(c) & 15];
  }
  return text;
}

Release ReleaseOf(const ManifestEntry& entry) {
  return Release{entry.version,       entry.records,  entry.size,    entry.sha256,
                 entry.recordsSha256, entry.fullPath, entry.fullSize};
}

// A patch's result is checked by its records, whatever the layout of the
// release's archive; a full copy by its bytes, since it is the archive.
ReleaseCheck PatchCheckOf(const Release& release) {
  ReleaseCheck check;
  check.version = release.version;
  check.recordCount = release.recordCount;
  check.recordsSha256 = release.recordsSha256;
  return check;
}

ReleaseCheck FullCopyCheckOf(const Release& release) {
  ReleaseCheck check = PatchCheckOf(release);
  check.size = release.size;
  check.sha256 = release.sha256;
  return check;
}

class Update {
 public:
  Update(const UpdateRequest& request, ranvik_update_report* report)
      : request_(request), dbPath_(platform::Utf16FromUtf8(request.dbPath)), client_(request.http), report_(report) {}

  Status Run(std::string* notes) {
    RANVIK_RETURN_IF_ERROR(CheckRequest());
    platform::FileLock turn;
    RANVIK_RETURN_IF_ERROR(TakeTurn(&turn));
    // Before anything is written beside DB: what earlier runs left there,
    // also when DB turns out to be the newest release.
    RANVIK_RETURN_IF_ERROR(LocalFailure(platform::RemoveAbandonedTemporaryFilesOf(dbPath_)));
    RANVIK_RETURN_IF_ERROR(ReadLocal());
    RANVIK_RETURN_IF_ERROR(LearnReleases());
    const Release& target = releases_[target_];
    report_->new_version = target.version;
    if (IsUpToDate(local_, target)) return Status::OK();
    std::vector<Route> routes;
    RANVIK_RETURN_IF_ERROR(RoutesToTarget(&routes));

    std::vector<std::string> failures;
    Status outcome;
    for (const Route& route : routes) {
      std::string file;
      outcome = TakeWithinMemory(route, &file);
      if (outcome.ok()) return Replace(route, file, failures, notes);
      if (outcome.code() == Status::Code::kCancelled) return outcome;
      failures.push_back(DescribeRoute(route) + ": " + outcome.message());
      ++report_->failed_routes;
    }
    std::string all;
    for (const std::string& failure : failures) all += (all.empty() ? "" : "; ") + failure;
    return Status::IOError("", "update failed: " + all).As(outcome.code());
  }

  // The route that Run would try first, found as Run finds it.
  Status Plan(ranvik_update_plan* plan, std::string* files) {
    RANVIK_RETURN_IF_ERROR(CheckRequest());
    RANVIK_RETURN_IF_ERROR(ReadLocal());
    RANVIK_RETURN_IF_ERROR(LearnReleases());
    const Release& target = releases_[target_];
    plan->old_version = report_->old_version;
    plan->new_version = target.version;
    plan->bytes_downloaded = report_->bytes_downloaded;
    if (IsUpToDate(local_, target)) return Status::OK();
    std::vector<Route> routes;
    RANVIK_RETURN_IF_ERROR(RoutesToTarget(&routes));
    const Route& first = routes.front();
    plan->route = RouteValue(first.kind);
    plan->steps = static_cast<uint32_t>(first.steps.size());
    plan->bytes = first.Size();
    plan->bytes_known = first.SizeKnown() ? 1 : 0;
    for (const RouteStep& step : first.steps) *files += (files->empty() ? "" : "\n") + step.path;
    return Status::OK();
  }

 private:
  // The routes from DB to the target, in the order that they are tried: none
  // back to an older release unless the request allows it, and a publication
  // that gives none is bad.
  Status RoutesToTarget(std::vector<Route>* routes) {
    const Release& target = releases_[target_];
    if (local_.valid && target.version < local_.version && !request_.allowOlder) {
      return Status::Failure(Status::Code::kOlderRelease, request_.dbPath,
                             "holds version " + VersionText(local_.version) + ", newer than the publication's " +
                                 VersionText(target.version) + "; an update never goes back unless asked to");
    }
    *routes = PlanRoutes(releases_, target_, local_, HeadProbe(&client_, request_.baseUrl));
    if (routes->empty()) {
      return Status::BadPublication("", "no patch and no full copy lead to version " + VersionText(target.version));
    }
    return Status::OK();
  }

  static Status Invalid(const std::string& reason) { return Status::InvalidArgument("", reason); }

  static int32_t RouteValue(RouteKind kind) {
    return kind == RouteKind::kDirect ? RANVIK_ROUTE_DIRECT
           : kind == RouteKind::kChain ? RANVIK_ROUTE_CHAIN
                                       : RANVIK_ROUTE_FULL;
  }

  Status CheckRequest() const {
    if (request_.dbPath.empty()) return Invalid("no database path");
    if (!IsHttpUrl(request_.baseUrl)) {
      return Invalid("the base URL \"" + request_.baseUrl + "\" is not an http:// or https:// address");
    }
    return Status::OK();
  }

  // The lock of DB's lock file, held until the update ends, so that updates
  // of DB take turns: the next one reads what the one before wrote.
  Status TakeTurn(platform::FileLock* turn) const {
    const std::u16string lockFile = dbPath_ + u".lock";
    // Another update ends within its own time, as this one does.
    if (request_.waitForTurn) {
      const Status waited = platform::FileLock::Acquire(lockFile, request_.http.maxTimeSeconds, turn);
      return waited.code() == Status::Code::kTryLater ? waited : LocalFailure(waited);
    }
    RANVIK_RETURN_IF_ERROR(LocalFailure(platform::FileLock::TryAcquire(lockFile, turn)));
    if (turn->held()) return Status::OK();
    return Status::TryLater(request_.dbPath, "another update of it is under way (it holds " +
                                                 platform::Utf8FromUtf16(lockFile) + ")");
  }

  // GETs a list into memory; *missing, when given, tells a file that the
  // server does not have (404) from another failure.
  Status Fetch(const std::string& path, uint64_t limit, std::string* bytes, std::string* url,
               bool* missing = nullptr) {
    *url = JoinUrl(request_.baseUrl, path);
    platform::StringSink sink;
    platform::HttpReply reply;
    const Status got = client_.Get(*url, limit, &sink, &reply);
    report_->bytes_downloaded += reply.allBodyBytes;
    if (missing != nullptr) *missing = got.IsNotFound();
    if (!got.ok()) return RequestFailure(got);
    *bytes = sink.bytes();
    return Status::OK();
  }

  // The manifest's releases and the target: named by the signed manifest
  // with keys (versions.txt, which no one signs, is not read then), else by
  // versions.txt.
  Status LearnReleases() {
    const bool signedOnly = !request_.keys.empty();
    std::string list, listUrl;
    uint32_t listed = 0;
    if (!signedOnly) {
      RANVIK_RETURN_IF_ERROR(Fetch(kVersionListName, kListFileLimit, &list, &listUrl));
      const Status read = ReadTargetVersion(list, listUrl, &listed);
      if (!read.ok()) return read.As(Status::Code::kBadPublication);
    }
    std::string manifest, url;
    RANVIK_RETURN_IF_ERROR(Fetch(kManifestName, kManifestLimit, &manifest, &url));
    if (signedOnly) RANVIK_RETURN_IF_ERROR(CheckSignature(manifest, url));
    std::vector<ManifestEntry> entries;
    ManifestHeader header;
    const Status decoded = DecodeManifest(manifest, &entries, &header);
    if (!decoded.ok()) return decoded.Within(url).As(Status::Code::kBadPublication);
    for (const ManifestEntry& entry : entries) releases_.push_back(ReleaseOf(entry));
    RANVIK_RETURN_IF_ERROR(CheckAge(header, url));
    if (signedOnly && !header.hasTarget) return Status::BadPublication(url, "signed, but names no TARGET");
    return FindTarget(signedOnly ? header.target : listed, url);
  }

  // The manifest is one that a key of the client signed, over these bytes.
  Status CheckSignature(const std::string& manifest, const std::string& manifestUrl) {
    std::string text, url;
    bool missing = false;
    const Status fetched = Fetch(kSignatureName, kLargestSignature, &text, &url, &missing);
    if (missing) {
      return Status::Failure(Status::Code::kUnsigned, manifestUrl,
                             "unsigned: the publisher serves no " + std::string(kSignatureName));
    }
    RANVIK_RETURN_IF_ERROR(fetched);
    Signature signature;
    const Status decoded = DecodeSignatureFile(text, &signature);
    if (!decoded.ok()) return decoded.Within(url).As(Status::Code::kUnsigned);
    for (const PublicKey& key : request_.keys) {
      if (key.keyNumber != signature.keyNumber) continue;
      bool valid = false;
      RANVIK_RETURN_IF_ERROR(VerifyMessage(key, manifest, signature, &valid).As(Status::Code::kInternal));
      if (valid) return Status::OK();
      return Status::Failure(Status::Code::kBadSignature, url,
                             "the signature of key " + PublicKeyText(key) + " does not hold for " + manifestUrl);
    }
    return Status::Failure(Status::Code::kUnknownKey, url,
                           "signed by a key that this client was not given (key number " +
                               KeyNumberText(signature.keyNumber) + ")");
  }

  // With a largest age: the manifest says when it was written, and that is recent enough.
  Status CheckAge(const ManifestHeader& header, const std::string& url) const {
    if (request_.maxAgeDays == 0) return Status::OK();
    if (!header.hasWrittenAt) {
      return Status::Failure(Status::Code::kStalePublication, url, "does not say when it was written (no WRITTEN)");
    }
    const int64_t age = static_cast<int64_t>(std::time(nullptr)) - header.writtenAt;
    if (age <= static_cast<int64_t>(request_.maxAgeDays) * kSecondsPerDay) return Status::OK();
    return Status::Failure(Status::Code::kStalePublication, url,
                           "written " + UtcTimeText(header.writtenAt) + ", " + std::to_string(age / kSecondsPerDay) +
                               " days ago, more than the " + std::to_string(request_.maxAgeDays) + " accepted");
  }

  Status FindTarget(uint32_t version, const std::string& url) {
    const auto found = std::find_if(releases_.begin(), releases_.end(),
                                    [version](const Release& release) { return release.version == version; });
    if (found == releases_.end()) {
      return Status::TryLater(url, "does not list version " + VersionText(version) +
                                       " of versions.txt yet: the publisher is in the middle of a release");
    }
    target_ = static_cast<size_t>(found - releases_.begin());
    return Status::OK();
  }

  // The database at DB, if there is one: a missing file, or one that is no
  // database when the request lets it be replaced, takes the full copy; one
  // that cannot be read stops.
  Status ReadLocal() {
    std::unique_ptr<RanvikReader> reader;
    const Status read = OpenDatabaseFile(request_.dbPath, FileAccess::kRead, &reader);
    if (read.IsNotFound()) return Status::OK();
    if (read.IsNotADatabase() || read.IsTooLarge()) {
      if (request_.replaceNonDatabase) return Status::OK();
      return Status::NotADatabase("", read.message() + "; not replaced");
    }
    RANVIK_RETURN_IF_ERROR(read);
    TakeRecords(*reader, &records_);
    // The digest of the very bytes that the records were read from.
    const platform::ByteSpan bytes = reader->FileBytes();
    const Status hashed = platform::Sha256OfBytes(bytes.data, bytes.size, &local_.sha256);
    if (!hashed.ok()) return LocalFailure(hashed);
    const Status digested = DigestOfRecords(records_.records, &local_.recordsSha256);
    if (!digested.ok()) return LocalFailure(digested);
    local_.valid = true;
    local_.version = records_.version;
    report_->old_version = records_.version;
    return Status::OK();
  }

  // GETs one file of a route into a scratch file beside DB, and reads it.
  Status Download(const std::string& url, uint64_t limit, std::string* bytes) {
    platform::ScratchFile scratch(dbPath_);
    Status status = scratch.Create();
    if (!status.ok()) return LocalFailure(status);
    platform::HttpReply reply;
    status = client_.GetToFile(url, scratch.path(), limit, &reply);
    report_->bytes_downloaded += reply.allBodyBytes;
    if (!status.ok()) return RequestFailure(status);
    status = scratch.ReadAll(limit, bytes);
    return LocalFailure(status);
  }

  // The database in `file` (made by `what`), as a reader reads the file: so
  // a route's result is checked as the file that will replace DB, and a
  // chain's next link starts from a copy of it with no earlier patch kept
  // alive.
  Status ReadBack(const std::string& file, const std::string& what, DatabaseRecords* database) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(file.data());
    if (file.size() < kDatabaseHeaderSize) return Status::WrongResult(what, "is not a database: too short");
    const uint32_t first = LoadLE32(bytes), last = LoadLE32(bytes + 4);
    if (last >= first && (last - first) / kIndexEntrySize >= kMostRecords) {
      return Status::TooLarge(what, "is a database of more records than one can honestly hold");
    }
    const Status status = DatabaseRecordsOfBytes(file, what, database);
    if (status.IsNotADatabase()) return Status::WrongResult(what, "is not a database");
    return LocalFailure(status);
  }

  // Take, with a route that runs out of memory failing alone, so that the
  // next, smaller one is still tried.
  Status TakeWithinMemory(const Route& route, std::string* file) {
    try {
      return Take(route, file);
    } catch (const std::bad_alloc&) {
      file->clear();
      return Status::OutOfMemory("", "out of memory");
    }
  }

  // Makes the newest release by `route` into *file, and checks it as the
  // database that it is to be.
  Status Take(const Route& route, std::string* file) {
    DatabaseRecords made;
    std::string what;
    if (route.kind == RouteKind::kFull) {
      what = JoinUrl(request_.baseUrl, route.steps.front().path);
      RANVIK_RETURN_IF_ERROR(TakeFullCopy(route.steps.front(), file));
      RANVIK_RETURN_IF_ERROR(ReadBack(*file, what, &made));
    } else {
      for (const RouteStep& step : route.steps) {
        what = JoinUrl(request_.baseUrl, step.path) + ": the result";
        RANVIK_RETURN_IF_ERROR(ApplyStep(step, made.records.empty() ? records_ : made, file));
        DatabaseRecords next;
        RANVIK_RETURN_IF_ERROR(ReadBack(*file, what, &next));
        made = std::move(next);
      }
    }
    return CheckReleaseDatabase(made, what, PatchCheckOf(releases_[target_]));
  }

  // One patch of a route applied to `from`; its payload and its records are
  // freed before the next link is fetched.
  Status ApplyStep(const RouteStep& step, const DatabaseRecords& from, std::string* file) {
    const std::string url = JoinUrl(request_.baseUrl, step.path);
    std::string patch;
    RANVIK_RETURN_IF_ERROR(Download(url, step.sizeKnown ? step.size : kLargestDownload, &patch));
    DatabaseRecords next;
    return ApplyPatchBytes(from, patch, url, PatchCheckOf(releases_[step.to]), &next, file);
  }

  Status TakeFullCopy(const RouteStep& step, std::string* file) {
    const std::string url = JoinUrl(request_.baseUrl, step.path);
    if (step.size > kLargestDownload) {
      return Status::TooLarge(url, "the manifest gives it " + std::to_string(step.size) +
                                       " bytes, more than a full copy can have");
    }
    std::string fullCopy;
    RANVIK_RETURN_IF_ERROR(Download(url, step.size, &fullCopy));
    if (fullCopy.size() != step.size) {
      return Status::BadPublication(url, std::to_string(fullCopy.size()) + " bytes, but the manifest gives " +
                                             std::to_string(step.size));
    }
    const Status decoded = DecodeFullCopy(fullCopy, file);
    if (!decoded.ok()) return decoded.Within(url).As(Status::Code::kBadPublication);
    return CheckReleaseFile(*file, url, FullCopyCheckOf(releases_[step.to]));
  }

  // Puts the newest release, checked, in DB's place.
  Status Replace(const Route& route, const std::string& file, const std::vector<std::string>& failures,
                      std::string* notes) {
    // A database that its user made read-only stays so, and stays the user's.
    const Status written = platform::WriteFileKeepingAccess(dbPath_, {{file.data(), file.size()}});
    if (!written.ok()) return LocalFailure(written);
    report_->changed = 1;
    report_->route = RouteValue(route.kind);
    report_->steps = static_cast<uint32_t>(route.steps.size());
    notes->clear();
    for (const std::string& failure : failures) *notes += (notes->empty() ? "" : "\n") + failure;
    return Status::OK();
  }

  const UpdateRequest& request_;
  const std::u16string dbPath_;
  platform::HttpClient client_;
  ranvik_update_report* report_;
  std::vector<Release> releases_;
  size_t target_ = 0;
  DatabaseRecords records_;  // DB's, when it is a database
  LocalDatabase local_;
};

}  // namespace

Status UpdateDatabase(const UpdateRequest& request, ranvik_update_report* report, std::string* notes) {
  *report = ranvik_update_report{};
  notes->clear();
  return Update(request, report).Run(notes);
}

Status PlanUpdate(const UpdateRequest& request, ranvik_update_plan* plan, std::string* files) {
  *plan = ranvik_update_plan{};
  files->clear();
  ranvik_update_report report{};
  return Update(request, &report).Plan(plan, files);
}

}  // namespace ranvik
