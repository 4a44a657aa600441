// HTTP and HTTPS requests for the client's updates: HEAD for a file's size,
// GET into a sink or a file, over libcurl on POSIX and WinHTTP on Windows.
//
// Every request sends "Cache-Control: no-cache", follows redirects (never
// from https to http), always checks TLS certificates and host names, and
// counts only a final status of 200 as success. A connection that cannot be
// made within the connect timeout, or that brings no byte for the stall
// timeout, fails; so does a body that brings less than the least rate over
// the stall timeout, and every request of a client once its time is up. A transient failure (no connection, a timeout, a body cut
// short, a status of 5xx, 408 or 429) is retried up to `retries` times, each
// time from the start; other failures are not.
//
// Failures are Statuses of the form "URL: cause": NotFound for a status of
// 404, TooLarge for a body beyond the byte limit, InvalidArgument for a URL
// that is not http or https, IOError for the rest ("connection refused",
// "timed out: ...", "HTTP status 500", "body cut short: ...", "TLS
// certificate not accepted: ...", "TLS handshake failed: ..."). A failure
// that persisted through retries ends with " (N attempts)".
//
// An HttpClient keeps its connections open between requests to the same
// server. One thread at a time per client; any number of clients.
#ifndef RANVIK_PLATFORM_HTTP_H_
#define RANVIK_PLATFORM_HTTP_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/status.h"

namespace platform {

struct HttpSettings {
  uint32_t connectTimeoutMs = 15000;
  // The longest wait for the next byte, in whole seconds as libcurl counts it.
  uint32_t stallTimeoutSeconds = 30;
  // Further attempts after a transient failure, each after a pause that
  // doubles from retryPauseMs.
  uint32_t retries = 2;
  uint32_t retryPauseMs = 500;
  // The longest that all requests of one client may take together, counted
  // from its creation, so that a server that drips its answers cannot keep
  // an update going for days; 0 for no limit.
  uint32_t maxTimeSeconds = 600;
  // A body that brings fewer bytes a second than this, on average over the
  // stall timeout, has stalled.
  uint32_t leastBytesPerSecond = 1024;
  // Called as the body of a GET arrives: bytes so far in this attempt, and
  // the announced length (0 when the server did not announce one). False
  // ends the request, not retried, with kCancelled.
  std::function<bool(const std::string& url, uint64_t received, uint64_t total)> progress;
  // A file of PEM certificates that replaces the system's for TLS; empty for
  // the system's. libcurl only: WinHTTP takes the system's store alone.
  std::string caFile;
  // The proxy for every request, as "http://host:port"; empty for the
  // platform's own choice (the http_proxy, https_proxy and no_proxy
  // environment variables with libcurl, the system's setting with WinHTTP).
  std::string proxy;
  // The User-Agent header; empty sends "ranvik".
  std::string userAgent;
};

// What the server answered to the last attempt of a request.
struct HttpReply {
  int32_t status = 0;          // final status after redirects; 0 when none came
  int64_t contentLength = -1;  // the announced body length; -1 when none
  uint64_t bodyBytes = 0;      // body bytes delivered by the last attempt (GET)
  uint64_t allBodyBytes = 0;   // body bytes delivered by every attempt together (GET)
};

// Receives the body of a GET. Restart comes before every attempt, so that a
// retried request starts over; Append takes the bytes in order. A failed
// Status from either ends the request with that Status.
class HttpSink {
 public:
  virtual ~HttpSink() = default;
  virtual ranvik::Status Restart() = 0;
  virtual ranvik::Status Append(const uint8_t* data, size_t size) = 0;
};

// A sink that keeps the body in memory.
class StringSink final : public HttpSink {
 public:
  ranvik::Status Restart() override {
    bytes_.clear();
    return ranvik::Status::OK();
  }
  ranvik::Status Append(const uint8_t* data, size_t size) override {
    bytes_.append(reinterpret_cast<const char*>(data), size);
    return ranvik::Status::OK();
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

class HttpTransport;

class HttpClient {
 public:
  explicit HttpClient(const HttpSettings& settings);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Asks for the headers only: ok when the status is 200, with the announced
  // length in reply->contentLength (-1 when the server does not say).
  ranvik::Status Head(const std::string& url, HttpReply* reply);

  // Fetches the body into `sink`. Fails with TooLarge, without passing them
  // on, as soon as more than `byteLimit` bytes are announced or arrive, and
  // with "body cut short" when fewer bytes than announced arrive.
  ranvik::Status Get(const std::string& url, uint64_t byteLimit, HttpSink* sink, HttpReply* reply);

  // Get into the file at `path`, created or emptied for each attempt. On
  // failure the file holds an unknown part of the body; the caller removes it.
  ranvik::Status GetToFile(const std::string& url, const std::u16string& path, uint64_t byteLimit,
                           HttpReply* reply);

 private:
  // What is left of the client's time, or a failure of `url` once it is up.
  ranvik::Status TimeLeft(const std::string& url, std::chrono::milliseconds* left) const;

  HttpSettings settings_;
  std::chrono::steady_clock::time_point deadline_;  // when maxTimeSeconds is not 0
  std::unique_ptr<HttpTransport> transport_;  // the platform's session and connections
};

}  // namespace platform

#endif  // RANVIK_PLATFORM_HTTP_H_
