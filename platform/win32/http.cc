// One HTTP attempt over WinHTTP, and the file that a GET writes to.
#include <windows.h>
#include <winhttp.h>

#include <io.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/http_transport.h"
#include "platform/utf.h"

namespace platform {
namespace {

using ranvik::Status;

// Closes a WinHTTP handle when it goes out of scope.
class InternetHandle {
 public:
  explicit InternetHandle(HINTERNET handle) : handle_(handle) {}
  ~InternetHandle() {
    if (handle_ != nullptr) WinHttpCloseHandle(handle_);
  }
  // A copy would close the same handle a second time.
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  HINTERNET get() const { return handle_; }

 private:
  HINTERNET handle_;
};

// wchar_t and char16_t are both 16 bits wide on Windows. The pointer is good only while `text`
// lives unchanged.
const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

// WinHTTP's own text for one of its error codes, in one line.
std::string ErrorText(DWORD error) {
  wchar_t* text = nullptr;
  // The module's table is searched first and the system's after it, so codes that winhttp.dll has
  // no text for, such as those of sockets, can still get one. No arguments are passed, so inserts
  // like %1 must be left alone.
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM |
                      FORMAT_MESSAGE_IGNORE_INSERTS;
  const DWORD length = FormatMessageW(flags, GetModuleHandleW(L"winhttp.dll"), error, 0,
                                      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::u16string message(reinterpret_cast<const char16_t*>(text), length);
  // FormatMessageW allocated this buffer itself, so it is freed here, after the copy into
  // `message`.
  LocalFree(text);
  for (char16_t& c : message) {
    if (c == u'\r' || c == u'\n') c = u' ';
  }
  while (!message.empty() && (message.back() == u' ' || message.back() == u'.')) message.pop_back();
  const std::string code = "WinHTTP error " + std::to_string(error);
  return message.empty() ? code : Utf8FromUtf16(message) + " (" + code + ")";
}

// Tells Failure which codes to report as a certificate that was not accepted.
bool IsCertificateError(DWORD error) {
  switch (error) {
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
    case ERROR_WINHTTP_SECURE_FAILURE:
      return true;
    default:
      return false;
  }
}

// A Content-Length value; -1 unless it is decimal digits that fit.
int64_t ParseLength(const wchar_t* text) {
  // Without this an empty value would skip the loop and count as length 0.
  if (*text == L'\0') return -1;
  int64_t length = 0;
  for (; *text != L'\0'; ++text) {
    // The bound is tested before multiplying, so the sum cannot overflow: the limit is
    // 922337203685477579, and ten times that plus 9 still fits in 64 bits. The few values between
    // that result and INT64_MAX are refused too. "120" passes as 1, 12, 120.
    if (*text < L'0' || *text > L'9' || length > (INT64_MAX - 9) / 10) return -1;
    length = length * 10 + (*text - L'0');
  }
  return length;
}

// The stage an attempt reached, which tells what a timeout means.
enum class Stage { kConnecting, kAnswering, kReadingBody };

// Holds one WinHTTP session for its whole life, while each Perform opens and closes a connection
// and a request of its own. The settings are kept by reference and must outlive the transport.
class WinHttpTransport final : public HttpTransport {
 public:
  explicit WinHttpTransport(const HttpSettings& settings)
      : settings_(settings),
        userAgent_(Utf16FromUtf8(settings.userAgent.empty() ? kDefaultUserAgent : settings.userAgent)),
        proxy_(Utf16FromUtf8(settings.proxy)),
        session_(WinHttpOpen(Wide(userAgent_),
                             proxy_.empty() ? WINHTTP_ACCESS_TYPE_DEFAULT_PROXY : WINHTTP_ACCESS_TYPE_NAMED_PROXY,
                             proxy_.empty() ? WINHTTP_NO_PROXY_NAME : Wide(proxy_), WINHTTP_NO_PROXY_BYPASS, 0)) {}

  // A null `body` sends HEAD, which fills in only `reply`. Otherwise it sends GET, and the body is
  // read only for status 200; with another status it is left untouched and the caller has to look
  // at reply->status. Each failed WinHTTP step goes to Failure with the stage reached.
  HttpAttempt Perform(const std::string& url, HttpBody* body, HttpReply* reply,
                      std::chrono::milliseconds timeLeft) override {
    if (!settings_.caFile.empty()) {
      return {Status::InvalidArgument(url, "a CA bundle file is not taken on Windows, whose own certificate store "
                                           "decides"),
              false};
    }
    if (session_.get() == nullptr) return Failure(url, GetLastError(), Stage::kConnecting, body);
    const std::u16string wideUrl = Utf16FromUtf8(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    // A length of -1 beside a null pointer asks for a pointer into wideUrl instead of a copy. The
    // parts do not end in a null, so they are copied by length below, and wideUrl must live until
    // then.
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(Wide(wideUrl), 0, 0, &parts) ||
        (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)) {
      return {Status::InvalidArgument(url, "not an http or https URL"), false};
    }
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    const std::wstring path = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) +
                              std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    InternetHandle connection(WinHttpConnect(session_.get(), host.c_str(), parts.nPort, 0));
    if (connection.get() == nullptr) return Failure(url, GetLastError(), Stage::kConnecting, body);
    const DWORD secure = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
    // Declared after `connection`, so it is closed before it.
    InternetHandle request(WinHttpOpenRequest(connection.get(), body == nullptr ? L"HEAD" : L"GET", path.c_str(),
                                              nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, secure));
    if (request.get() == nullptr) return Failure(url, GetLastError(), Stage::kConnecting, body);
    // Has to come before the send, which already looks up the name and connects.
    SetTimeouts(request.get(), timeLeft);
    // A redirect may not leave TLS once it is in use.
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
    WinHttpSetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
    if (!WinHttpSendRequest(request.get(), L"Cache-Control: no-cache", static_cast<DWORD>(-1),
                            WINHTTP_NO_REQUEST_DATA, 0, 0, 0)) {
      return Failure(url, GetLastError(), Stage::kConnecting, body);
    }
    // Waits for the headers and follows redirects on the way, so the reply describes the last
    // answer.
    if (!WinHttpReceiveResponse(request.get(), nullptr)) {
      return Failure(url, GetLastError(), Stage::kAnswering, body);
    }
    ReadReply(request.get(), reply);
    if (body == nullptr || reply->status != 200) return {};
    return ReadBody(url, request.get(), reply->contentLength, body);
  }

 private:
  // On the request itself: Wine's requests do not take them from their session. The
  // wait for the answer's headers has a timeout of its own, which bounds
  // headers that come one byte at a time; none outlasts the client's time.
  void SetTimeouts(HINTERNET request, std::chrono::milliseconds timeLeft) const {
    // The smaller of a setting and the time left: 10000 ms with 3000 ms left gives 3000.
    // `timeLeft` must be above zero, because WinHTTP takes a timeout of 0 as no limit.
    const auto within = [timeLeft](uint64_t ms) {
      return static_cast<DWORD>(std::min<uint64_t>(ms, static_cast<uint64_t>(timeLeft.count())));
    };
    const int connect = static_cast<int>(within(settings_.connectTimeoutMs));
    // Widened before multiplying: 5000000 seconds make 5000000000 ms, more than 32 bits hold.
    DWORD stall = within(uint64_t{settings_.stallTimeoutSeconds} * 1000);
    // In order: name lookup, connecting, sending, receiving. The last two bound a single
    // operation, not the whole transfer.
    WinHttpSetTimeouts(request, connect, connect, static_cast<int>(stall), static_cast<int>(stall));
    WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &stall, sizeof stall);
  }

  // A header that cannot be read leaves its field in `reply` as the caller set it.
  static void ReadReply(HINTERNET request, HttpReply* reply) {
    DWORD status = 0;
    DWORD size = sizeof status;
    if (WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                            WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
      reply->status = static_cast<int32_t>(status);
    }
    // Read as text: a length may exceed 32 bits, and not every WinHTTP reads 64-bit numbers.
    wchar_t text[32];
    // The size is in bytes, not characters. A value that does not fit makes the query fail; 31
    // digits are ample, as INT64_MAX has 19.
    size = sizeof text;
    if (WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, text, &size,
                            WINHTTP_NO_HEADER_INDEX)) {
      reply->contentLength = ParseLength(text);
    }
  }

  // Start hears the announced length before any data, then Append gets pieces of at most 64 KiB.
  // An error from either ends the loop and is returned as it is, while a failed read goes through
  // Failure.
  HttpAttempt ReadBody(const std::string& url, HINTERNET request, int64_t announced, HttpBody* body) {
    HttpAttempt outcome{body->Start(announced), false};
    uint8_t buffer[1 << 16];
    while (outcome.status.ok()) {
      DWORD got = 0;
      if (!WinHttpReadData(request, buffer, sizeof buffer, &got)) {
        return Failure(url, GetLastError(), Stage::kReadingBody, body);
      }
      // A successful read of zero bytes marks the end of the body.
      if (got == 0) break;
      outcome.status = body->Append(buffer, got);
    }
    return outcome;
  }

  // Wine's WinHTTP also passes on the codes of its sockets.
  HttpAttempt Failure(const std::string& url, DWORD error, Stage stage, HttpBody* body) const {
    switch (error) {
      case WSAECONNREFUSED:
        return {Status::IOError(url, "connection refused"), true};
      case ERROR_WINHTTP_CANNOT_CONNECT:
        return {Status::IOError(url, "connection refused or host unreachable"), true};
      case WSAETIMEDOUT:
      case ERROR_WINHTTP_TIMEOUT:
        // The same code can come from any stage: up to the send it is put down to the connect
        // limit, later to the stall limit.
        return {Status::IOError(url, stage == Stage::kConnecting ? ConnectTimeoutCause(settings_)
                                                                 : StallCause(settings_)),
                true};
      case WSAECONNRESET:
      case WSAECONNABORTED:
      case ERROR_WINHTTP_CONNECTION_ERROR:
        // Part of the body may have been delivered by now, so the body itself supplies the Status.
        if (stage == Stage::kReadingBody) return {body->CutShort(), true};
        return {Status::IOError(url, ErrorText(error)), true};
      case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
        return {Status::IOError(url, ErrorText(error)), true};
      case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
      case ERROR_WINHTTP_INVALID_URL:
        return {Status::InvalidArgument(url, "not an http or https URL"), false};
      case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
        return {Status::IOError(url, "TLS handshake failed: " + ErrorText(error)), false};
      default:
        if (IsCertificateError(error)) {
          return {Status::IOError(url, "TLS certificate not accepted: " + ErrorText(error)), false};
        }
        return {Status::IOError(url, ErrorText(error)), false};
    }
  }

  const HttpSettings& settings_;
  // Both strings must stay declared before session_, whose initializer reads them.
  const std::u16string userAgent_;  // held for the session's life
  const std::u16string proxy_;
  InternetHandle session_;
};

}  // namespace

std::unique_ptr<HttpTransport> HttpTransport::Create(const HttpSettings& settings) {
  return std::make_unique<WinHttpTransport>(settings);
}

FILE* OpenFileToWrite(const std::u16string& path) {
  return _wfopen(Wide(path), L"wbN");  // N: not inherited by programs that we start
}

// Cuts the file to zero length through its descriptor. The stream's buffered bytes and position
// stay as they were, so flushing and rewinding are up to the caller.
bool EmptyFile(FILE* file) { return _chsize_s(_fileno(file), 0) == 0; }

}  // namespace platform
