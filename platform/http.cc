// The rules of a request that hold on every platform: retries of transient
// failures, what each HTTP status means, and the limits of a body.
#include "platform/http.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/http_transport.h"
#include "platform/utf.h"

namespace platform {
namespace {

using ranvik::Status;

// A server that is overloaded or restarting may answer these and then recover.
bool IsTransientStatus(int32_t status) { return status >= 500 || status == 408 || status == 429; }

// The failure that an answer's HTTP status stands for; ok for 200.
HttpAttempt JudgeStatus(const std::string& url, const HttpReply& reply) {
  if (reply.status == 200) return {};
  const std::string reason = "HTTP status " + std::to_string(reply.status);
  if (reply.status == 404) return {Status::NotFound(url, reason), false};
  // Any other status is an IOError, but only some are worth another attempt: 503 is retried, 403
  // is not.
  return {Status::IOError(url, reason), IsTransientStatus(reply.status)};
}

// Each chunk is flushed as it comes, so that a failed write shows at once
// rather than at the close, where no one could report it.
class FileSink final : public HttpSink {
 public:
  FileSink(FILE* file, const std::string& path) : file_(file), path_(path) {}
  // The sink owns the file, so it is closed on every way out of GetToFile once the sink exists.
  ~FileSink() override { fclose(file_); }

  Status Restart() override {
    // The order matters: flushing first keeps buffered bytes of an earlier attempt from landing in
    // the emptied file, and rewinding puts the next write at offset 0 rather than behind a gap.
    if (fflush(file_) != 0 || !EmptyFile(file_)) return Failure();
    rewind(file_);
    return Status::OK();
  }

  Status Append(const uint8_t* data, size_t size) override {
    if (fwrite(data, 1, size, file_) != size || fflush(file_) != 0) return Failure();
    return Status::OK();
  }

 private:
  // Reads errno, so it has to run directly after the call that failed.
  Status Failure() const { return Status::IOError(path_, std::strerror(errno)); }

  FILE* file_;
  std::string path_;
};

}  // namespace

std::string ConnectTimeoutCause(const HttpSettings& settings) {
  return "timed out: no connection within " + std::to_string(settings.connectTimeoutMs) + " ms";
}

std::string StallCause(const HttpSettings& settings) {
  return "timed out: no data for " + std::to_string(settings.stallTimeoutSeconds) + " s";
}

std::string SlowBodyCause(const HttpSettings& settings) {
  return "timed out: less than " + std::to_string(settings.leastBytesPerSecond) + " bytes a second for " +
         std::to_string(settings.stallTimeoutSeconds) + " s";
}

std::string MaxTimeCause(const HttpSettings& settings) {
  return "timed out: the update's time of " + std::to_string(settings.maxTimeSeconds) + " s is up";
}

// The URL and the settings are kept by reference and must outlive the body; Get's argument and the
// client's member do.
HttpBody::HttpBody(const std::string& url, uint64_t byteLimit, HttpSink* sink, const HttpSettings& settings,
                   std::chrono::steady_clock::time_point deadline)
    : url_(url), byteLimit_(byteLimit), sink_(sink), settings_(settings), deadline_(deadline) {}

Status HttpBody::Start(int64_t announcedLength) {
  started_ = true;
  announced_ = announcedLength;
  // The sign is tested before the cast, since -1 (no length announced) would turn into a huge
  // unsigned number and exceed any limit.
  if (announcedLength >= 0 && static_cast<uint64_t>(announcedLength) > byteLimit_) {
    return Status::TooLarge(url_, "the server announces " + std::to_string(announcedLength) +
                                      " bytes, more than the limit of " + std::to_string(byteLimit_));
  }
  return Status::OK();
}

Status HttpBody::Append(const uint8_t* data, size_t size) {
  // received_ never exceeds byteLimit_, so the subtraction cannot wrap, whereas received_ + size
  // could. With a limit of 100 and 90 received, a chunk of 11 is refused whole.
  if (size > byteLimit_ - received_) {
    return Status::TooLarge(url_, "the body exceeds the limit of " + std::to_string(byteLimit_) + " bytes");
  }
  received_ += size;
  // The chunk is counted before the rate is judged, so it helps its own window; if the check
  // fails, the sink does not get it.
  RANVIK_RETURN_IF_ERROR(CheckRate());
  RANVIK_RETURN_IF_ERROR(sink_->Append(data, size));
  if (settings_.progress &&
      !settings_.progress(url_, received_, announced_ < 0 ? 0 : static_cast<uint64_t>(announced_))) {
    return Status::Failure(Status::Code::kCancelled, url_, "cancelled by the progress callback");
  }
  return Status::OK();
}

Status HttpBody::CheckRate() {
  const auto now = std::chrono::steady_clock::now();
  // Without a time limit the deadline is time_point::max(), which is never reached.
  if (now >= deadline_) return Status::IOError(url_, MaxTimeCause(settings_));
  // A window ends with the first chunk at or after the stall timeout and is judged by its real
  // length: at 1024 bytes a second, one that ends after 32 s needs 32768 bytes.
  const double seconds = std::chrono::duration<double>(now - windowStart_).count();
  if (seconds < settings_.stallTimeoutSeconds) return Status::OK();
  if (static_cast<double>(received_ - receivedAtWindowStart_) < seconds * settings_.leastBytesPerSecond) {
    return Status::IOError(url_, SlowBodyCause(settings_));
  }
  // Starting a new window keeps a fast beginning from making up for a slow remainder.
  windowStart_ = now;
  receivedAtWindowStart_ = received_;
  return Status::OK();
}

Status HttpBody::CutShort() const {
  const std::string of = announced_ < 0 ? "" : " of " + std::to_string(announced_);
  return Status::IOError(url_, "body cut short: " + std::to_string(received_) + of + " bytes arrived");
}

// The deadline is fixed here and shared by all later requests. settings_ is declared before
// transport_, so it is already built when Create receives it.
HttpClient::HttpClient(const HttpSettings& settings)
    : settings_(settings),
      deadline_(settings.maxTimeSeconds == 0
                    ? std::chrono::steady_clock::time_point::max()
                    : std::chrono::steady_clock::now() + std::chrono::seconds(settings.maxTimeSeconds)),
      transport_(HttpTransport::Create(settings_)) {}

Status HttpClient::TimeLeft(const std::string& url, std::chrono::milliseconds* left) const {
  // Without a limit, a day stands for none: far beyond any stall or connect timeout.
  if (deadline_ == std::chrono::steady_clock::time_point::max()) {
    *left = std::chrono::hours(24);
    return Status::OK();
  }
  *left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
  // The cast drops fractions, so less than a whole millisecond counts as time up.
  if (left->count() > 0) return Status::OK();
  return Status::IOError(url, MaxTimeCause(settings_));
}

// Defined here because the header only declares HttpTransport, and unique_ptr needs the complete
// type to delete it.
HttpClient::~HttpClient() = default;

Status HttpClient::Head(const std::string& url, HttpReply* reply) {
  // The null sink is what makes Get send a HEAD; the byte limit is then unused.
  return Get(url, 0, nullptr, reply);
}

Status HttpClient::Get(const std::string& url, uint64_t byteLimit, HttpSink* sink, HttpReply* reply) {
  std::chrono::milliseconds pause(settings_.retryPauseMs);
  // Kept outside the loop because *reply is reset for each attempt.
  uint64_t allBodyBytes = 0;
  for (uint32_t attempt = 0;; ++attempt) {
    *reply = HttpReply();
    std::chrono::milliseconds left;
    RANVIK_RETURN_IF_ERROR(TimeLeft(url, &left));
    HttpAttempt outcome;
    if (sink == nullptr) {
      outcome = transport_->Perform(url, nullptr, reply, left);
    } else {
      outcome.status = sink->Restart();
      if (!outcome.status.ok()) return outcome.status;
      // A new body per attempt restarts the count and the rate window, while the deadline carries
      // over.
      HttpBody body(url, byteLimit, sink, settings_, deadline_);
      outcome = transport_->Perform(url, &body, reply, left);
      reply->bodyBytes = body.received();
      allBodyBytes += body.received();
      reply->allBodyBytes = allBodyBytes;
      // An empty body brings no byte through which the transport would start it.
      if (outcome.status.ok() && reply->status == 200 && !body.started()) {
        // Runs before the length check below, so an announced length over the limit gives TooLarge
        // rather than a retried short body.
        outcome.status = body.Start(reply->contentLength);
      }
      // Limited to 200 because the bodies of other answers are dropped and would always look
      // short.
      if (outcome.status.ok() && reply->status == 200 && reply->contentLength >= 0 &&
          body.received() != static_cast<uint64_t>(reply->contentLength)) {
        outcome = {body.CutShort(), true};
      }
    }
    // A transport failure or a short body keeps its own cause; only a whole answer is judged by
    // its status.
    if (outcome.status.ok()) outcome = JudgeStatus(url, *reply);
    // An attempt cut off by the client's time is no transient failure, whatever its cause looked like.
    if (!outcome.status.ok()) {
      const Status timeUp = TimeLeft(url, &left);
      if (!timeUp.ok()) return timeUp;
    }
    // attempt counts from 0, so with 2 retries the third attempt is the last.
    if (outcome.status.ok() || !outcome.transient || attempt == settings_.retries) {
      if (attempt == 0 || outcome.status.ok()) return outcome.status;
      // Only IOErrors are transient, so the kind stays as it was.
      return Status::IOError("", outcome.status.message() + " (" + std::to_string(attempt + 1) + " attempts)");
    }
    // left was refreshed after the failure. With 400 ms left and a pause of 500 ms, no further
    // attempt could start, so the request fails without sleeping.
    if (pause >= left) return Status::IOError(url, MaxTimeCause(settings_));
    std::this_thread::sleep_for(pause);
    pause *= 2;
  }
}

Status HttpClient::GetToFile(const std::string& url, const std::u16string& path, uint64_t byteLimit,
                             HttpReply* reply) {
  // Opened before any request, so a path that cannot be written costs no network traffic.
  FILE* file = OpenFileToWrite(path);
  if (file == nullptr) return Status::IOError(Utf8FromUtf16(path), std::strerror(errno));
  FileSink sink(file, Utf8FromUtf16(path));
  return Get(url, byteLimit, &sink, reply);
}

}  // namespace platform
