// The HTTP transport against a real nginx and against the fault-injecting
// server: bodies, lengths, missing files, server errors, bodies cut short,
// stalls, refused connections, retries and certificate checks.
#include "platform/http.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/utf.h"
#include "tests/support/fault_server.h"
#include "tests/support/nginx_server.h"
#include "tests/support/temp_folder.h"

namespace ranvik_test {
namespace {

using platform::HttpClient;
using platform::HttpReply;
using platform::HttpSettings;
using platform::StringSink;
using ranvik::Status;

const char kPatchPath[] = "/20261220/20261120-20261220.dif";

// Short timeouts and no retries, so that each failure shows at once.
HttpSettings TestSettings(uint32_t retries = 0) {
  HttpSettings settings;
  settings.connectTimeoutMs = 2000;
  settings.stallTimeoutSeconds = 1;
  settings.retries = retries;
  settings.retryPauseMs = 10;
  return settings;
}

// 100 000 bytes that are not all alike, so that a shifted or cut body shows.
std::string Payload() {
  std::string bytes(100000, '\0');
  for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>((k * 7919) >> 5);
  return bytes;
}

std::u16string Wide(const std::string& path) { return platform::Utf16FromUtf8(path); }

// A served folder: versions.txt, a patch-sized file in a release folder, and
// an empty file.
class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = folder_.Child("web");
    ASSERT_TRUE(platform::CreateFolder(Wide(root_)).ok());
    ASSERT_TRUE(platform::CreateFolder(Wide(root_ + "/20261220")).ok());
    files_ = {{"/versions.txt", "[versions]\r\n20261220\r\n"}, {kPatchPath, Payload()}, {"/empty.txt", ""}};
    for (const auto& file : files_) WriteFile(root_ + file.first, file.second);
  }

  TempFolder folder_;
  std::string root_;
  std::vector<std::pair<std::string, std::string>> files_;  // path, bytes
};

TEST_F(HttpTest, NginxServesBodiesLengthsAndFiles) {
  NginxServer nginx(root_, folder_.path());
  uint64_t lastReceived = 0, lastTotal = 0;
  HttpSettings settings = TestSettings();
  settings.progress = [&](const std::string&, uint64_t received, uint64_t total) {
    lastReceived = received;
    lastTotal = total;
    return true;
  };
  HttpClient client(settings);
  for (const auto& file : files_) {
    SCOPED_TRACE(file.first);
    const std::string url = nginx.BaseUrl() + file.first;
    HttpReply reply;
    ASSERT_TRUE(client.Head(url, &reply).ok());
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.contentLength, static_cast<int64_t>(file.second.size()));

    StringSink sink;
    const Status got = client.Get(url, file.second.size(), &sink, &reply);
    ASSERT_TRUE(got.ok()) << got.message();
    EXPECT_TRUE(sink.bytes() == file.second);  // not printed: 100 000 bytes
    EXPECT_EQ(reply.bodyBytes, file.second.size());
    if (!file.second.empty()) {
      EXPECT_EQ(lastReceived, file.second.size());
      EXPECT_EQ(lastTotal, file.second.size());
    }

    const std::string copy = folder_.Child("copy");
    ASSERT_TRUE(client.GetToFile(url, Wide(copy), file.second.size(), &reply).ok());
    EXPECT_TRUE(ReadFile(copy) == file.second);
  }
}

TEST_F(HttpTest, NginxMissingFileAndByteLimit) {
  NginxServer nginx(root_, folder_.path());
  HttpClient client(TestSettings(2));
  HttpReply reply;
  const std::string missing = nginx.BaseUrl() + "/20261220/20261119-20261220.dif";
  Status status = client.Head(missing, &reply);
  EXPECT_TRUE(status.IsNotFound()) << status.message();
  EXPECT_EQ(status.message(), missing + ": HTTP status 404");
  StringSink sink;
  status = client.Get(missing, 1 << 20, &sink, &reply);
  EXPECT_TRUE(status.IsNotFound()) << status.message();
  EXPECT_EQ(reply.status, 404);
  EXPECT_TRUE(sink.bytes().empty());  // the error page is not the file

  const std::string patch = nginx.BaseUrl() + kPatchPath;
  status = client.Get(patch, Payload().size() - 1, &sink, &reply);
  EXPECT_TRUE(status.IsTooLarge()) << status.message();
  EXPECT_EQ(status.message().rfind(patch + ": ", 0), 0u) << status.message();
  EXPECT_TRUE(sink.bytes().empty());
}

// Each fault, and a refused connection, fails the request with a Status that
// names the URL and the cause.
TEST_F(HttpTest, FaultsFailWithTheirCause) {
  struct Case {
    Fault fault;
    Status::Code code;
    std::string cause;
  };
  const std::vector<Case> cases = {
      {Fault::kNotFound, Status::Code::kNotFound, "HTTP status 404"},
      {Fault::kServerError, Status::Code::kIoError, "HTTP status 500"},
      {Fault::kCutShort, Status::Code::kIoError, "body cut short: 50000 of 100000 bytes arrived"},
      {Fault::kStall, Status::Code::kIoError, "timed out: no data for 1 s"},
      {Fault::kStallMidway, Status::Code::kIoError, "timed out: no data for 1 s"},
  };
  FaultServer server(root_);
  HttpClient client(TestSettings());
  const std::string url = server.BaseUrl() + kPatchPath;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cause);
    server.SetFault(kPatchPath, c.fault);
    StringSink sink;
    HttpReply reply;
    const Status status = client.Get(url, 1 << 20, &sink, &reply);
    EXPECT_EQ(status.code(), c.code);
    EXPECT_EQ(status.message(), url + ": " + c.cause);
  }

  RefusingPort refusing;
  const std::string refused = refusing.BaseUrl() + kPatchPath;
  StringSink sink;
  HttpReply reply;
  const Status status = client.Get(refused, 1 << 20, &sink, &reply);
  EXPECT_TRUE(status.IsIOError());
  // WinHTTP cannot tell a refused connection from an unreachable host.
  EXPECT_EQ(status.message().rfind(refused + ": connection refused", 0), 0u) << status.message();
  EXPECT_EQ(reply.status, 0);
}

// A transient fault on the first attempt is retried from the start: the file
// holds the whole body once, not the first attempt's part before it.
TEST_F(HttpTest, TransientFaultsAreRetriedFromTheStart) {
  FaultServer server(root_);
  HttpClient client(TestSettings(1));
  const std::string url = server.BaseUrl() + kPatchPath;
  const std::string copy = folder_.Child("copy");
  for (Fault fault : {Fault::kServerError, Fault::kCutShort, Fault::kStallMidway}) {
    const int before = server.RequestCount(kPatchPath);
    server.SetFault(kPatchPath, fault, 1);
    HttpReply reply;
    const Status status = client.GetToFile(url, Wide(copy), 1 << 20, &reply);
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_TRUE(ReadFile(copy) == Payload());
    EXPECT_EQ(server.RequestCount(kPatchPath) - before, 2);
  }
}

TEST_F(HttpTest, RetriesAreBoundedAndOnlyForTransientFailures) {
  FaultServer server(root_);
  HttpClient client(TestSettings(2));
  const std::string url = server.BaseUrl() + kPatchPath;
  StringSink sink;
  HttpReply reply;

  server.SetFault(kPatchPath, Fault::kServerError);
  Status status = client.Get(url, 1 << 20, &sink, &reply);
  EXPECT_EQ(status.message(), url + ": HTTP status 500 (3 attempts)");
  EXPECT_EQ(server.RequestCount(kPatchPath), 3);

  server.SetFault(kPatchPath, Fault::kNotFound);
  status = client.Head(url, &reply);
  EXPECT_TRUE(status.IsNotFound());
  EXPECT_EQ(server.RequestCount(kPatchPath), 4);
}

// A server whose certificate no authority signed is refused, although it
// answers correctly.
TEST_F(HttpTest, SelfSignedCertificateIsRefused) {
  NginxServer nginx(root_, folder_.path(), MakeSelfSignedCertificate(folder_.path()));
  ASSERT_EQ(nginx.BaseUrl().rfind("https://", 0), 0u);
  HttpClient client(TestSettings(2));
  const std::string url = nginx.BaseUrl() + "/versions.txt";
  StringSink sink;
  HttpReply reply;
  const Status status = client.Get(url, 1 << 20, &sink, &reply);
  EXPECT_FALSE(status.ok());
  // libcurl names the certificate; Wine's WinHTTP reports the refused
  // certificate as a failed handshake.
  EXPECT_EQ(status.message().rfind(url + ": TLS ", 0), 0u) << status.message();
  EXPECT_TRUE(sink.bytes().empty());
}

}  // namespace
}  // namespace ranvik_test
