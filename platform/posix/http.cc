// One HTTP attempt over libcurl's easy interface, and the file that a GET writes to.
#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/http_transport.h"
#include "platform/utf.h"

namespace platform {
namespace {

using ranvik::Status;

// libcurl's global set-up must happen once, before the first handle, and not
// from two threads at once; it is never undone, as other handles may live on.
void InitialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Runs attempts one after another on a single easy handle, which keeps its options and connections
// between calls. Perform sets the handle up, libcurl feeds the answer to Write, and Judge turns
// the result code into a status. body_, bodyStatus_ and errorText_ belong to the current attempt,
// so one object must not run two at once.
class CurlTransport final : public HttpTransport {
 public:
  explicit CurlTransport(const HttpSettings& settings) : settings_(settings) {
    InitialiseCurlOnce();
    curl_ = curl_easy_init();
    headers_ = curl_slist_append(nullptr, "Cache-Control: no-cache");
  }
  ~CurlTransport() override {
    if (curl_ != nullptr) curl_easy_cleanup(curl_);
    curl_slist_free_all(headers_);
  }

  HttpAttempt Perform(const std::string& url, HttpBody* body, HttpReply* reply,
                      std::chrono::milliseconds timeLeft) override {
    // The constructor cannot return a status, so a failed set-up is reported here.
    if (curl_ == nullptr || headers_ == nullptr) return {Status::IOError(url, "libcurl could not start"), false};
    Configure(url, body);
    // This limits the whole attempt, redirects and body included; libcurl takes 0 as no limit.
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, static_cast<long>(timeLeft.count()));
    bodyStatus_ = Status::OK();
    // libcurl does not write a text for every failure, and Detail would take an old one for this
    // attempt's.
    errorText_[0] = '\0';
    const CURLcode code = curl_easy_perform(curl_);
    ReadReply(reply);
    return Judge(url, code, body);
  }

 private:
  void Configure(const std::string& url, HttpBody* body) {
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, errorText_);
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect may not leave TLS once it is in use.
    const bool secure = url.compare(0, 8, "https://") == 0;
    curl_easy_setopt(curl_, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, 1L);
    // An eleventh redirect fails the transfer with a code that falls to Judge's default case.
    curl_easy_setopt(curl_, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings_.caFile.empty()) curl_easy_setopt(curl_, CURLOPT_CAINFO, settings_.caFile.c_str());
    if (!settings_.proxy.empty()) curl_easy_setopt(curl_, CURLOPT_PROXY, settings_.proxy.c_str());
    curl_easy_setopt(curl_, CURLOPT_USERAGENT,
                     settings_.userAgent.empty() ? kDefaultUserAgent : settings_.userAgent.c_str());
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.connectTimeoutMs));
    // Less than one byte a second over the stall time counts as a stall.
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings_.stallTimeoutSeconds));
    // A null body asks for the headers only. HTTPGET also switches NOBODY off again, so a GET can
    // follow such a request on the same handle.
    if (body == nullptr) {
      curl_easy_setopt(curl_, CURLOPT_NOBODY, 1L);
    } else {
      curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
    }
    body_ = body;
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &CurlTransport::Write);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, this);
  }

  // Passes on the body of a 200 answer only. A 300-byte page that comes with a 404 is reported as
  // taken but dropped, so the transfer ends normally and the caller finds the 404 in the reply.
  // The first piece of a 200 starts the body with the announced length, or -1 if there is none. A
  // refusal by Start or Append is kept in bodyStatus_ and aborts the transfer.
  static size_t Write(char* data, size_t, size_t size, void* context) {
    CurlTransport* self = static_cast<CurlTransport*>(context);
    long status = 0;
    curl_easy_getinfo(self->curl_, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200 || self->body_ == nullptr) return size;  // an error page, not the file
    if (!self->body_->started()) {
      curl_off_t length = -1;
      curl_easy_getinfo(self->curl_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
      self->bodyStatus_ = self->body_->Start(length);
    }
    if (self->bodyStatus_.ok()) {
      self->bodyStatus_ = self->body_->Append(reinterpret_cast<const uint8_t*>(data), size);
    }
    return self->bodyStatus_.ok() ? size : CURL_WRITEFUNC_ERROR;
  }

  // Runs after failures too: the status is 0 when no answer came, and an unknown length is -1.
  void ReadReply(HttpReply* reply) {
    long status = 0;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t length = -1;
    curl_easy_getinfo(curl_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    reply->status = static_cast<int32_t>(status);
    reply->contentLength = length;
  }

  // libcurl's own words for a failure, or its code's name.
  std::string Detail(CURLcode code) const {
    return errorText_[0] != '\0' ? std::string(errorText_) : std::string(curl_easy_strerror(code));
  }

  // The flag beside the status is true when connecting, name lookup, sending or receiving failed,
  // time ran out or the body was cut short; it is false for a refused body, a TLS failure or a bad
  // URL. An HTTP error such as 404 is CURLE_OK here and shows only in the reply's status.
  HttpAttempt Judge(const std::string& url, CURLcode code, HttpBody* body) const {
    switch (code) {
      case CURLE_OK:
        return {};
      case CURLE_WRITE_ERROR:
        // If Write stopped the transfer, bodyStatus_ has the real reason; libcurl knows only that
        // writing failed.
        return {bodyStatus_.ok() ? Status::IOError(url, Detail(code)) : bodyStatus_, false};
      case CURLE_FILESIZE_EXCEEDED:
        return {Status::TooLarge(url, Detail(code)), false};
      case CURLE_COULDNT_CONNECT: {
        long error = 0;
        curl_easy_getinfo(curl_, CURLINFO_OS_ERRNO, &error);
        const std::string cause = error == ECONNREFUSED ? "connection refused" : "cannot connect: " + Detail(code);
        return {Status::IOError(url, cause), true};
      }
      case CURLE_OPERATION_TIMEDOUT:
        return {Status::IOError(url, TimeoutCause()), true};
      case CURLE_PARTIAL_FILE:
        if (body != nullptr) return {body->CutShort(), true};
        return {Status::IOError(url, "body cut short: " + Detail(code)), true};
      case CURLE_COULDNT_RESOLVE_HOST:
      case CURLE_COULDNT_RESOLVE_PROXY:
      case CURLE_GOT_NOTHING:
      case CURLE_SEND_ERROR:
      case CURLE_RECV_ERROR:
        return {Status::IOError(url, Detail(code)), true};
      case CURLE_PEER_FAILED_VERIFICATION:
        return {Status::IOError(url, "TLS certificate not accepted: " + Detail(code)), false};
      case CURLE_SSL_CONNECT_ERROR:
        return {Status::IOError(url, "TLS handshake failed: " + Detail(code)), false};
      case CURLE_UNSUPPORTED_PROTOCOL:
      case CURLE_URL_MALFORMAT:
        return {Status::InvalidArgument(url, "not an http or https URL: " + Detail(code)), false};
      default:
        return {Status::IOError(url, Detail(code)), false};
    }
  }

  // Whether the connection or the answer was too slow.
  std::string TimeoutCause() const {
    curl_off_t connected = 0;
    curl_easy_getinfo(curl_, CURLINFO_CONNECT_TIME_T, &connected);
    // The connect time stays 0 until a TCP connection stands; any other value, say 35000
    // microseconds, gives the stall text.
    return connected == 0 ? ConnectTimeoutCause(settings_) : StallCause(settings_);
  }

  // A reference, not a copy: the settings must outlive the transport.
  const HttpSettings& settings_;
  CURL* curl_ = nullptr;
  curl_slist* headers_ = nullptr;
  HttpBody* body_ = nullptr;
  Status bodyStatus_;  // why the body was refused, when it was
  char errorText_[CURL_ERROR_SIZE];
};

}  // namespace

std::unique_ptr<HttpTransport> HttpTransport::Create(const HttpSettings& settings) {
  return std::make_unique<CurlTransport>(settings);
}

FILE* OpenFileToWrite(const std::u16string& path) {
  return fopen(Utf8FromUtf16(path).c_str(), "wbe");  // e: close on exec
}

// Changes only the length: the stream's position and any bytes still in its buffer stay as they
// are.
bool EmptyFile(FILE* file) { return ftruncate(fileno(file), 0) == 0; }

}  // namespace platform
