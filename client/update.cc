#include "client/update.h"

#include <algorithm>
#include <vector>

#include "client/local_database.h"
#include "client/patch_step.h"
#include "format/release_names.h"
#include "format/published_names.h"
#include "client/route_probe.h"
#include "format/target_version.h"
#include "client/update_routes.h"
#include "format/full_copy.h"
#include "platform/digest.h"
#include "platform/platform.h"
#include "platform/utf.h"
#include "format/records_digest.h"
#include "format/release_manifest.h"
#include "format/version_list.h"

namespace ranvik {
namespace {

// A failed request is a failed download, unless the URL or the reply's size was refused.
Status RequestFailure(const Status& status) {
  return status.IsInvalidArgument() ? status : status.As(Status::Code::kNetwork);
}

// A local file that could not be written or read again is an input/output failure.
Status LocalFailure(const Status& status) { return status.As(Status::Code::kIoError); }

bool IsHttpUrl(const std::string& url) {
  return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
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
    if (request_.dbPath.empty()) return Invalid("no database path");
    if (!IsHttpUrl(request_.baseUrl)) {
      return Invalid("the base URL \"" + request_.baseUrl + "\" is not an http:// or https:// address");
    }
    RANVIK_RETURN_IF_ERROR(LearnReleases());
    RANVIK_RETURN_IF_ERROR(ReadLocal());
    const Release& target = releases_[target_];
    report_->new_version = target.version;
    if (IsUpToDate(local_, target)) return Status::OK();
    // Before anything is written beside DB: what earlier runs left there.
    RANVIK_RETURN_IF_ERROR(LocalFailure(platform::RemoveAbandonedTemporaryFilesOf(dbPath_)));

    std::vector<std::string> failures;
    Status outcome;
    for (const Route& route : PlanRoutes(releases_, target_, local_, HeadProbe(&client_, request_.baseUrl))) {
      std::string file;
      outcome = Take(route, &file);
      if (outcome.ok()) return Replace(route, file, failures, notes);
      failures.push_back(DescribeRoute(route) + ": " + outcome.message());
      ++report_->failed_routes;
    }
    std::string all;
    for (const std::string& failure : failures) all += (all.empty() ? "" : "; ") + failure;
    return Status::IOError("", "update failed: " + all).As(outcome.code());
  }

 private:
  static Status Invalid(const std::string& reason) { return Status::InvalidArgument("", reason); }

  // GETs a list into memory.
  Status Fetch(const std::string& path, uint64_t limit, std::string* bytes, std::string* url) {
    *url = JoinUrl(request_.baseUrl, path);
    platform::StringSink sink;
    platform::HttpReply reply;
    const Status got = client_.Get(*url, limit, &sink, &reply);
    report_->bytes_downloaded += reply.allBodyBytes;
    if (!got.ok()) return RequestFailure(got);
    *bytes = sink.bytes();
    return Status::OK();
  }

  // The target version and the manifest's releases.
  Status LearnReleases() {
    std::string text, url;
    RANVIK_RETURN_IF_ERROR(Fetch(kVersionListName, kListFileLimit, &text, &url));
    uint32_t version = 0;
    Status status = ReadTargetVersion(text, url, &version);
    if (!status.ok()) return status.As(Status::Code::kBadPublication);

    RANVIK_RETURN_IF_ERROR(Fetch(kManifestName, kManifestLimit, &text, &url));
    std::vector<ManifestEntry> entries;
    status = DecodeManifest(text, &entries);
    if (!status.ok()) return status.Within(url).As(Status::Code::kBadPublication);
    for (const ManifestEntry& entry : entries) releases_.push_back(ReleaseOf(entry));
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
  // database, is replaced by the full copy; one that cannot be read stops.
  Status ReadLocal() {
    const Status read = ReadDatabaseRecords(request_.dbPath, &records_);
    if (read.IsNotFound() || read.IsNotADatabase() || read.IsTooLarge()) return Status::OK();
    RANVIK_RETURN_IF_ERROR(read);
    const Status hashed = platform::Sha256OfFile(dbPath_, &local_.sha256);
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
    status = platform::ReadWholeFile(scratch.path(), limit, bytes);
    return LocalFailure(status);
  }

  Status Take(const Route& route, std::string* file) {
    if (route.kind == RouteKind::kFull) return TakeFullCopy(route.steps.front(), file);
    DatabaseRecords current;
    const DatabaseRecords* from = &records_;
    for (const RouteStep& step : route.steps) {
      const std::string url = JoinUrl(request_.baseUrl, step.path);
      std::string patch;
      Status outcome = Download(url, step.sizeKnown ? step.size : kLargestDownload, &patch);
      DatabaseRecords next;
      if (outcome.ok()) outcome = ApplyPatchBytes(*from, patch, url, PatchCheckOf(releases_[step.to]), &next, file);
      if (!outcome.ok()) return outcome;
      current = std::move(next);
      from = &current;
    }
    return Status::OK();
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
    const Status written = platform::WriteFileAtomically(dbPath_, {{file.data(), file.size()}});
    if (!written.ok()) return LocalFailure(written);
    report_->changed = 1;
    report_->route = route.kind == RouteKind::kDirect  ? RANVIK_ROUTE_DIRECT
                     : route.kind == RouteKind::kChain ? RANVIK_ROUTE_CHAIN
                                                       : RANVIK_ROUTE_FULL;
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

}  // namespace ranvik
