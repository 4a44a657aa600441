// The part of an HTTP request that each platform makes (platform/posix/http.cc
// over libcurl, platform/win32/http.cc over WinHTTP): one attempt, and the
// file a GET writes to. The retries, the status rules and the body's limits
// are shared (platform/http.cc), so that both platforms behave alike.
#ifndef RANVIK_PLATFORM_HTTP_TRANSPORT_H_
#define RANVIK_PLATFORM_HTTP_TRANSPORT_H_

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/http.h"
#include "platform/status.h"

namespace platform {

// The body of one GET attempt on its way to the caller's sink: holds it to
// the byte limit, the least rate and the client's deadline, counts it and
// reports progress.
class HttpBody {
 public:
  HttpBody(const std::string& url, uint64_t byteLimit, HttpSink* sink, const HttpSettings& settings,
           std::chrono::steady_clock::time_point deadline);

  // Once the headers of a 200 answer are in, before any body byte.
  ranvik::Status Start(int64_t announcedLength);
  ranvik::Status Append(const uint8_t* data, size_t size);

  bool started() const { return started_; }
  uint64_t received() const { return received_; }
  // "body cut short: R of A bytes", for a body that ended before its announced length.
  ranvik::Status CutShort() const;

 private:
  // Fails a body past the deadline, or one that has come slower than the
  // least rate over the last stall timeout.
  ranvik::Status CheckRate();

  const std::string& url_;
  uint64_t byteLimit_;
  HttpSink* sink_;
  const HttpSettings& settings_;
  std::chrono::steady_clock::time_point deadline_;
  bool started_ = false;
  int64_t announced_ = -1;
  uint64_t received_ = 0;
  std::chrono::steady_clock::time_point windowStart_ = std::chrono::steady_clock::now();
  uint64_t receivedAtWindowStart_ = 0;
};

// The outcome of one attempt. An ok status means that an answer came whole,
// whatever its HTTP status (in the reply); `transient` marks a failure that
// a later attempt may not meet.
struct HttpAttempt {
  ranvik::Status status;
  bool transient = false;
};

class HttpTransport {
 public:
  // The platform's transport; never null.
  static std::unique_ptr<HttpTransport> Create(const HttpSettings& settings);
  virtual ~HttpTransport() = default;

  // One request, HEAD when `body` is null, else GET. For a GET answered with
  // 200 the transport calls body->Start, then body->Append with every byte;
  // the bodies of other answers are dropped. Fills `reply` as far as the
  // answer came. The attempt ends, timed out, after `timeLeft`.
  virtual HttpAttempt Perform(const std::string& url, HttpBody* body, HttpReply* reply,
                              std::chrono::milliseconds timeLeft) = 0;
};

// The User-Agent of a request whose settings name none.
constexpr char kDefaultUserAgent[] = "ranvik";

// The causes of the timeouts, in the same words on every platform.
std::string ConnectTimeoutCause(const HttpSettings& settings);
std::string StallCause(const HttpSettings& settings);
std::string SlowBodyCause(const HttpSettings& settings);
std::string MaxTimeCause(const HttpSettings& settings);

// The file that a GET writes to: opened by name (created or emptied, not
// inherited by other programs), and emptied for a new attempt. Each platform
// gives these two; a failure leaves its reason in errno.
FILE* OpenFileToWrite(const std::u16string& path);
bool EmptyFile(FILE* file);

}  // namespace platform

#endif  // RANVIK_PLATFORM_HTTP_TRANSPORT_H_
