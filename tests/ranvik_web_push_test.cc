// End to end: ranvik web push of a program folder that the real Dropshelf
// filled, to a folder served by nginx, through rsync (over a remote shell
// that runs the remote side on this machine) to one, and through rclone to an
// S3-compatible server (s3rver) that serves the bucket over HTTP. While a
// release is pushed, a client updates again and again, and every update ends
// at the old or the new release, with no route that failed; afterwards
// clients at every earlier release reach the new one from the server.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/http.h"
#include "tests/support/dropshelf_fixtures.h"
#include "tests/support/nginx_server.h"
#include "tests/support/ranvik_fixtures.h"
#include "tools/web_push/push_destination.h"

namespace ranvik_test {
namespace {

// Four releases of 2000 adjoining ranges; each gives a few ranges new texts.
const std::vector<std::string>& kVersions = kMonthlyVersions;

std::vector<BuildRecord> Release(size_t k) { return MonthlyRelease(k, 2000, 97); }

// Where the web/ folder goes, and where clients then fetch it.
class Host {
 public:
  virtual ~Host() = default;
  virtual std::vector<std::string> PushArguments() const = 0;  // DEST and its option
  virtual std::vector<std::string> Environment() const { return {}; }
  virtual std::string Url() const = 0;
  // Whether a reader sees a file only whole. S3 itself shows an object only
  // once it is all there; the test's S3 server writes it in place while it
  // arrives, so a list read meanwhile can be cut short.
  virtual bool ShowsFilesWhole() const { return true; }
};

// A folder served by nginx, written by ranvik itself or through rsync.
class NginxHost : public Host {
 public:
  explicit NginxHost(bool rsync) : rsync_(rsync), nginx_(served_.path(), work_.path()) {
    // rsync starts the remote shell as "RSH HOST rsync --server ...": this
    // one runs that command here, as ssh would run it on the host.
    WriteFile(work_.Child("local-shell"), "#!/bin/sh\nshift\nexec sh -c \"$*\"\n");
    chmod(work_.Child("local-shell").c_str(), 0755);
  }
  std::vector<std::string> PushArguments() const override {
    return {rsync_ ? "127.0.0.1:" + served_.path() : served_.path()};
  }
  std::vector<std::string> Environment() const override { return {"RSYNC_RSH=" + work_.Child("local-shell")}; }
  std::string Url() const override { return nginx_.BaseUrl(); }

 private:
  const bool rsync_;
  TempFolder served_;
  TempFolder work_;
  NginxServer nginx_;
};

// s3rver on 127.0.0.1 at a port of its choosing, with the bucket "pub",
// reached by rclone as the remote "s3" through a configuration of its own.
class S3Host : public Host {
 public:
  S3Host() {
    // Its log goes to a file: it ends at a write that finds no reader.
    const std::string log = config_.Child("s3rver.log");
    process_ = fork();
    if (process_ == 0) {
      const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 1);
      execl(S3RVER_PATH, S3RVER_PATH, "--directory", data_.path().c_str(), "--address", "127.0.0.1", "--port", "0",
            "--configure-bucket", "pub", static_cast<char*>(nullptr));
      _exit(127);
    }
    // "S3rver listening on 127.0.0.1:PORT" once it accepts connections.
    const std::string mark = "listening on 127.0.0.1:";
    const auto said = [&] { return FileExists(log) ? ReadFile(log) : std::string(); };
    const bool listening = WaitUntil(
        [&] {
          const std::string text = said();
          return text.find(mark) != std::string::npos && text.find('\n', text.find(mark)) != std::string::npos;
        },
        30);
    if (!listening) throw std::runtime_error("s3rver did not start: " + said());
    const std::string text = said();
    const size_t start = text.find(mark) + mark.size();
    port_ = text.substr(start, text.find('\n', start) - start);
    WriteFile(config_.Child("rclone.conf"), "[s3]\ntype = s3\nprovider = Other\nendpoint = http://127.0.0.1:" +
                                                port_ + "\naccess_key_id = S3RVER\nsecret_access_key = S3RVER\n"
                                                "force_path_style = true\n");
  }
  ~S3Host() override {
    kill(process_, SIGTERM);
    waitpid(process_, nullptr, 0);
  }
  std::vector<std::string> PushArguments() const override { return {"s3:pub/web", "--rclone"}; }
  // rclone takes a CA bundle named in the environment for every endpoint
  // and then refuses a plain HTTP one.
  std::vector<std::string> Environment() const override {
    return {"RCLONE_CONFIG=" + config_.Child("rclone.conf"), "AWS_CA_BUNDLE="};
  }
  std::string Url() const override { return "http://127.0.0.1:" + port_ + "/pub/web"; }
  bool ShowsFilesWhole() const override { return false; }

 private:
  TempFolder data_;
  TempFolder config_;
  pid_t process_ = -1;
  std::string port_;
};

struct HostCase {
  const char* name;
  std::unique_ptr<Host> (*make)();
};

void PrintTo(const HostCase& host, std::ostream* out) { *out << host.name; }

const HostCase kHosts[] = {
    {"folder", [] { return std::unique_ptr<Host>(new NginxHost(false)); }},
    {"rsync", [] { return std::unique_ptr<Host>(new NginxHost(true)); }},
    {"rclone", [] { return std::unique_ptr<Host>(new S3Host()); }},
};

// One client update from scratch at release 1.
struct UpdateOutcome {
  ProgramOutcome run;
  std::string bytes;  // the database afterwards
};

class WebPushTest : public ::testing::TestWithParam<HostCase> {
 protected:
  void SetUp() override { host_ = GetParam().make(); }

  void Drop(size_t k) {
    const std::string file = drops_.Child(kVersions[k] + ".dat");
    WriteDatabase(file, Release(k));
    ExpectShown(programs_.Drop({file}), kSuccessNotice);
    if (k > 0) {
      const std::string patch = "web/" + kVersions[k] + "/" + kVersions[k - 1] + "-" + kVersions[k] + ".dif";
      ASSERT_TRUE(WaitForFile(programs_.Child(patch), kGeneratorPatience)) << patch;
    }
  }

  ProgramOutcome Push(const std::vector<std::string>& more = {}) const {
    std::vector<std::string> arguments = {"web", "push", programs_.path()};
    const std::vector<std::string> destination = host_->PushArguments();
    arguments.insert(arguments.end(), destination.begin(), destination.end());
    arguments.insert(arguments.end(), more.begin(), more.end());
    return RunProgram(ranvik_PATH, arguments, "", host_->Environment());
  }

  std::string Archive(size_t k) const { return ReadFile(programs_.Child("dat/" + kVersions[k] + ".dat")); }

  // Updates a client that holds release `held` (none for -1) from the host.
  UpdateOutcome Update(int held, const TempFolder& client) const {
    const std::string db = client.Child("client.dat");
    std::remove(db.c_str());
    if (held >= 0) WriteFile(db, Archive(static_cast<size_t>(held)));
    UpdateOutcome outcome{RunProgram(ranvik_PATH, {"update", db, host_->Url()}), ""};
    if (FileExists(db)) outcome.bytes = ReadFile(db);
    return outcome;
  }

  TempFolder drops_;
  ProgramFolder programs_;
  std::unique_ptr<Host> host_;
};

TEST_P(WebPushTest, EveryClientSeesTheOldOrTheNewReleaseWhileItIsPushed) {
  for (size_t k = 0; k < 3; ++k) Drop(k);
  const ProgramOutcome first = Push();
  ASSERT_EQ(first.exitStatus, 0) << first.standardError;

  std::atomic<bool> pushed{false};
  std::vector<UpdateOutcome> outcomes;
  std::thread client([&] {
    TempFolder folder;
    // One more update once the push has ended.
    for (bool last = false; !last;) {
      last = pushed;
      outcomes.push_back(Update(1, folder));
    }
  });
  Drop(3);
  const ProgramOutcome second = Push({"--check-url", host_->Url()});
  pushed = true;
  client.join();

  EXPECT_EQ(second.exitStatus, 0) << second.standardError;
  EXPECT_EQ(second.standardOutput,
            "sent 5 patches and full copies\nsent manifest.txt\nsent versions.txt\n"
            "removed what web/ no longer holds\n" +
                host_->Url() + "/manifest.txt: as in web/\n" + host_->Url() + "/versions.txt: as in web/\n");
  const std::string older = Archive(2);
  const std::string newer = Archive(3);
  for (const UpdateOutcome& outcome : outcomes) {
    if (!host_->ShowsFilesWhole() && outcome.run.standardError.find("cut short") != std::string::npos) {
      // A list caught half-written: refused, and the client's file stays the release it was.
      EXPECT_NE(outcome.run.exitStatus, 0);
      EXPECT_TRUE(outcome.bytes == Archive(1));
      continue;
    }
    EXPECT_EQ(outcome.run.exitStatus, 0) << outcome.run.standardError;
    EXPECT_EQ(outcome.run.standardError, "");  // no note of a route that failed
    EXPECT_TRUE(outcome.bytes == older || outcome.bytes == newer);
  }

  for (int held = -1; held < 3; ++held) {
    SCOPED_TRACE(held);
    TempFolder folder;
    const UpdateOutcome outcome = Update(held, folder);
    EXPECT_EQ(outcome.run.exitStatus, 0) << outcome.run.standardError;
    EXPECT_EQ(outcome.run.standardError, "");
    EXPECT_TRUE(outcome.bytes == newer);
  }
  // The full copy of the first release left web/ with the last drop, and the server with the push.
  platform::HttpClient http{platform::HttpSettings()};
  platform::HttpReply reply;
  EXPECT_TRUE(http.Head(host_->Url() + "/full/" + kVersions[1] + ".dat.lzma", &reply).IsNotFound());
  EXPECT_TRUE(http.Head(host_->Url() + "/full/" + kVersions[3] + ".dat.lzma", &reply).ok());
}

TEST_P(WebPushTest, AFolderWithProblemsIsSentOnlyWithForce) {
  Drop(0);
  Drop(1);
  const std::string patch = programs_.Child("web/" + kVersions[1] + "/" + kVersions[0] + "-" + kVersions[1] + ".dif");
  WriteFile(patch, "not a patch");
  // A temporary file as a write of platform/ names it, which is never sent.
  WriteFile(programs_.Child("web/versions.txt.tmpAbC123"), "half");
  const ProgramOutcome refused = Push();
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_NE(refused.standardError.find("nothing was sent"), std::string::npos) << refused.standardError;
  EXPECT_NE(refused.standardError.find(patch), std::string::npos) << refused.standardError;
  EXPECT_EQ(refused.standardOutput, "");
  platform::HttpClient http{platform::HttpSettings()};
  platform::HttpReply reply;
  EXPECT_TRUE(http.Head(host_->Url() + "/versions.txt", &reply).IsNotFound());

  const ProgramOutcome forced = Push({"-f", "--check-url", host_->Url()});
  EXPECT_EQ(forced.exitStatus, 0) << forced.standardError;
  EXPECT_TRUE(http.Head(host_->Url() + "/versions.txt", &reply).ok());
  EXPECT_TRUE(http.Head(host_->Url() + "/versions.txt.tmpAbC123", &reply).IsNotFound());
}

// A warning of the web check, such as a list that names an older release
// than the newest archive (as an operator's edit of versions.ini leaves it,
// once the repair has made the full copies and the manifest follow), is
// shown but sends all the same.
TEST_P(WebPushTest, AFolderWithWarningsOnlyIsSent) {
  Drop(0);
  Drop(1);
  Drop(2);
  const std::string list = ListText(kVersions[1] + "\r\n");
  WriteFile(programs_.Child("versions.ini"), list);
  WriteFile(programs_.Child("web/versions.txt"), list);
  const ProgramOutcome repaired = RunProgram(ranvik_PATH, {"web", "check", "--repair", programs_.path()});
  ASSERT_EQ(repaired.exitStatus, 0) << repaired.standardOutput;
  const ProgramOutcome pushed = Push();
  EXPECT_EQ(pushed.exitStatus, 0) << pushed.standardError;
  EXPECT_NE(pushed.standardError.find("warning: " + programs_.Child("web/versions.txt")), std::string::npos)
      << pushed.standardError;
  platform::HttpClient http{platform::HttpSettings()};
  platform::HttpReply reply;
  EXPECT_TRUE(http.Head(host_->Url() + "/versions.txt", &reply).ok());
}

INSTANTIATE_TEST_SUITE_P(Hosts, WebPushTest, ::testing::ValuesIn(kHosts),
                         [](const ::testing::TestParamInfo<HostCase>& info) { return info.param.name; });

TEST(WebPushDestinationTest, TheTextOfDestTellsItsKind) {
  const struct {
    const char* text;
    bool rclone;
    ranvik::DestinationKind kind;
  } cases[] = {
      {"/srv/ranvik", false, ranvik::DestinationKind::kFolder},
      {"./a:b", false, ranvik::DestinationKind::kFolder},
      {"../a:b", false, ranvik::DestinationKind::kFolder},
      {"public/a:b", false, ranvik::DestinationKind::kFolder},
      {"public", false, ranvik::DestinationKind::kFolder},
      {"host:srv/ranvik", false, ranvik::DestinationKind::kRsync},
      {"user@host:/srv/ranvik", false, ranvik::DestinationKind::kRsync},
      {"s3:bucket/ranvik", true, ranvik::DestinationKind::kRclone},
  };
  for (const auto& c : cases) EXPECT_EQ(ranvik::KindOfDestination(c.text, c.rclone), c.kind) << c.text;
}

}  // namespace
}  // namespace ranvik_test
