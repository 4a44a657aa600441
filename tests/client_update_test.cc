// Updates through the client library, end to end: a program folder made by
// real Dropshelf drops of several releases, its web folder served by a real
// nginx, and clients at every earlier release and with no database at all;
// then the faults of a server of the test's own, in each of which the client
// either takes another route to the newest release or keeps its file byte
// for byte, and never leaves a temporary file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "database/database_format.h"
#include "platform/digest.h"
#include "platform/file_lock.h"
#include "platform/platform.h"
#include "platform/utf.h"
#include "ranvik/client.h"
#include "tests/support/dropshelf_fixtures.h"
#include "tests/support/fault_server.h"
#include "tests/support/nginx_server.h"

namespace ranvik_test {
namespace {

// Four releases of 2000 adjoining ranges; each gives a few ranges new texts.
const std::vector<std::string>& kVersions = kMonthlyVersions;

std::vector<BuildRecord> Release(size_t k) { return MonthlyRelease(k, 2000, 97); }

std::string PatchPath(size_t older, size_t newer) {
  return kVersions[newer] + "/" + kVersions[older] + "-" + kVersions[newer] + ".dif";
}

// The publisher's program folder after the four releases. Before the last
// one, the operator listed the first release by hand as well, so that the
// client at the first release has a direct patch besides the chain.
class Publication {
 public:
  Publication() {
    for (size_t k = 0; k < kVersions.size(); ++k) {
      if (k == 3) WriteFile(programs_.Child("versions.ini"), ListText(kVersions[2] + "\r\n" + kVersions[0] + "\r\n"));
      const std::string drop = WriteDatabase(drops_.Child(kVersions[k] + ".dat"), Release(k));
      ExpectShown(programs_.Drop({drop}), kSuccessNotice);
      if (k > 0) ExpectPatch(programs_.Child("web/" + PatchPath(k - 1, k)), Release(k - 1), Release(k));
    }
    ExpectPatch(programs_.Child("web/" + PatchPath(0, 3)), Release(0), Release(3));
  }

  std::string Web() const { return programs_.Child("web"); }
  std::string Archive(size_t k) const { return programs_.Child("dat/" + kVersions[k] + ".dat"); }
  const std::string& Newest() const { return newest_; }

 private:
  TempFolder drops_;
  ProgramFolder programs_;
  const std::string newest_ = programs_.Child("dat/" + kVersions.back() + ".dat");
};

// One updater with short timeouts and no retries, so that each fault shows at once.
struct Updater {
  Updater() : handle(ranvik_updater_new()) {
    EXPECT_EQ(ranvik_updater_set_timeouts(handle, 2000, 1), RANVIK_OK);
    EXPECT_EQ(ranvik_updater_set_retries(handle, 0), RANVIK_OK);
  }
  ~Updater() { ranvik_updater_free(handle); }
  ranvik_update_report Report() const {
    ranvik_update_report report;
    EXPECT_EQ(ranvik_updater_report(handle, &report), RANVIK_OK);
    return report;
  }
  ranvik_updater* handle;
};

// A client's folder, holding the database of release `held` (none for -1).
class Client {
 public:
  Client(const Publication& publication, int held) : db_(folder_.Child("client.dat")) {
    if (held >= 0) WriteFile(db_, ReadFile(publication.Archive(static_cast<size_t>(held))));
    before_ = held >= 0 ? ReadFile(db_) : "";
  }
  const std::string& db() const { return db_; }
  const std::string& before() const { return before_; }
  // Nothing but the database (or nothing at all) in the client's folder.
  std::vector<std::string> Entries() const { return ListFolder(folder_.path()); }
  // What an update leaves: the lock file of the database's turns, and the
  // database unless there was none and the update failed.
  std::vector<std::string> EntriesAfterUpdate(bool withDatabase) const {
    if (!withDatabase) return {"client.dat.lock"};
    return {"client.dat", "client.dat.lock"};
  }

 private:
  TempFolder folder_;
  std::string db_;
  std::string before_;
};

class ClientUpdateTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { publication_ = new Publication(); }
  static void TearDownTestSuite() {
    delete publication_;
    publication_ = nullptr;
  }

  static Publication* publication_;
};

Publication* ClientUpdateTest::publication_ = nullptr;

const char* RouteName(int32_t route) {
  static const char* const kNames[] = {"none", "direct patch", "chain", "full copy"};
  return kNames[route];
}

TEST_F(ClientUpdateTest, EveryEarlierReleaseAndNoDatabaseReachTheNewestOverNginx) {
  const Publication& publication = *publication_;
  TempFolder work;
  NginxServer nginx(publication.Web(), work.path());
  const struct {
    int held;
    int32_t route;
    uint32_t steps;
  } cases[] = {
      {0, RANVIK_ROUTE_DIRECT, 1},  // the hand-listed patch beats the chain of three
      {1, RANVIK_ROUTE_CHAIN, 2},   // no patch skips from the second release
      {2, RANVIK_ROUTE_DIRECT, 1},  // the patch to the next release is the whole chain
      {-1, RANVIK_ROUTE_FULL, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.held);
    Client client(publication, c.held);
    Updater updater;
    ASSERT_EQ(ranvik_update(updater.handle, client.db().c_str(), nginx.BaseUrl().c_str()), RANVIK_OK)
        << ranvik_updater_message(updater.handle);
    EXPECT_STREQ(ranvik_updater_message(updater.handle), "");
    EXPECT_TRUE(ReadFile(client.db()) == ReadFile(publication.Newest()));
    EXPECT_EQ(client.Entries(), client.EntriesAfterUpdate(true));
    const ranvik_update_report report = updater.Report();
    EXPECT_EQ(report.old_version, c.held >= 0 ? std::stoul(kVersions[static_cast<size_t>(c.held)]) : 0u);
    EXPECT_EQ(report.new_version, 20260404u);
    EXPECT_EQ(report.changed, 1);
    EXPECT_EQ(report.route, c.route);
    EXPECT_EQ(report.steps, c.steps);
    EXPECT_EQ(report.failed_routes, 0u);
    std::printf("client at %s: %s, %llu bytes downloaded (the lists included)\n",
                c.held >= 0 ? kVersions[static_cast<size_t>(c.held)].c_str() : "no database", RouteName(report.route),
                static_cast<unsigned long long>(report.bytes_downloaded));

    // Once there, it stays: nothing but the two lists is fetched.
    const uint64_t lists = ReadFile(publication.Web() + "/versions.txt").size() +
                           ReadFile(publication.Web() + "/manifest.txt").size();
    ASSERT_EQ(ranvik_update(updater.handle, client.db().c_str(), (nginx.BaseUrl() + "/").c_str()), RANVIK_OK);
    EXPECT_EQ(updater.Report().changed, 0);
    EXPECT_EQ(updater.Report().route, RANVIK_ROUTE_NONE);
    EXPECT_EQ(updater.Report().bytes_downloaded, lists);
  }
}

// No patch leads from the newest version to itself, so a file that has the
// newest version but other bytes is replaced by the full copy.
TEST_F(ClientUpdateTest, ADatabaseOfTheNewestVersionWithOtherBytesTakesTheFullCopy) {
  TempFolder work;
  NginxServer nginx(publication_->Web(), work.path());
  Client client(*publication_, 3);
  std::string bytes = client.before();
  bytes[9] = static_cast<char>(bytes[9] ^ 1);  // the first record's end IP
  WriteFile(client.db(), bytes);
  Updater updater;
  ASSERT_EQ(ranvik_update(updater.handle, client.db().c_str(), nginx.BaseUrl().c_str()), RANVIK_OK)
      << ranvik_updater_message(updater.handle);
  EXPECT_EQ(updater.Report().route, RANVIK_ROUTE_FULL);
  EXPECT_EQ(updater.Report().old_version, 20260404u);
  EXPECT_TRUE(ReadFile(client.db()) == ReadFile(publication_->Newest()));
}

// The first release laid out with zeros between its records and its index,
// so that the file is `size` bytes long and its records stay the release's.
std::string PaddedToSize(const std::string& archive, uint64_t size) {
  const uint32_t first = GetLE32(archive, 0);
  const uint32_t padding = static_cast<uint32_t>(size - archive.size());
  std::string bytes = archive.substr(0, first) + std::string(padding, '\0') + archive.substr(first);
  SetLE32(&bytes, 0, first + padding);
  SetLE32(&bytes, 4, GetLE32(archive, 4) + padding);
  return bytes;
}

// A file that is no database (too large for one, or with an index outside
// it) takes the full copy at once, with no patch downloaded; one as large as
// a database can be, with the first release's records, takes the patch.
TEST_F(ClientUpdateTest, AFileThatIsNoDatabaseTakesTheFullCopyAtOnce) {
  const std::string first = ReadFile(publication_->Archive(0));
  std::string wrapped = first;
  SetLE32(&wrapped, 0, GetLE32(first, 4) + 4);  // the first index offset above the last, by a multiple of 7 mod 2^32
  const struct {
    const char* name;
    std::string bytes;
    int32_t route;
    uint32_t oldVersion;
  } cases[] = {
      {"as large as a database can be", PaddedToSize(first, ranvik::kMaxDatabaseSize), RANVIK_ROUTE_DIRECT, 20260101},
      {"one byte larger", PaddedToSize(first, ranvik::kMaxDatabaseSize + 1), RANVIK_ROUTE_FULL, 0},
      {"an index outside the file", wrapped, RANVIK_ROUTE_FULL, 0},
  };
  TempFolder work;
  NginxServer nginx(publication_->Web(), work.path());
  const std::string web = publication_->Web() + "/";
  const uint64_t lists = ReadFile(web + "versions.txt").size() + ReadFile(web + "manifest.txt").size();
  const uint64_t fullCopy = ReadFile(web + "full/" + kVersions.back() + ".dat.lzma").size();
  const uint64_t patch = ReadFile(web + PatchPath(0, 3)).size();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Client client(*publication_, -1);
    WriteFile(client.db(), c.bytes);
    Updater updater;
    ASSERT_EQ(ranvik_update(updater.handle, client.db().c_str(), nginx.BaseUrl().c_str()), RANVIK_OK)
        << ranvik_updater_message(updater.handle);
    const ranvik_update_report report = updater.Report();
    EXPECT_EQ(report.route, c.route);
    EXPECT_EQ(report.old_version, c.oldVersion);
    EXPECT_EQ(report.failed_routes, 0u);
    EXPECT_EQ(report.bytes_downloaded, lists + (c.route == RANVIK_ROUTE_FULL ? fullCopy : patch));
    // A patched result is written in the client layout, which is the publisher's.
    EXPECT_TRUE(ReadFile(client.db()) == ReadFile(publication_->Newest()));
  }
}

// A copy of the web folder that a fault case may change.
void CopyFolder(const std::string& from, const std::string& to) {
  std::filesystem::copy(std::filesystem::u8path(from), std::filesystem::u8path(to),
                        std::filesystem::copy_options::recursive);
}

void FlipByte(const std::string& path, size_t offset) {
  std::string bytes = ReadFile(path);
  bytes[offset] = static_cast<char>(bytes[offset] ^ 0x5A);
  WriteFile(path, bytes);
}

// The manifest with a digest of the newest release replaced by zeros: the
// field-th of its line, counted from 0 (3 the SHA-256, 4 the records digest).
void WrongNewestDigest(const std::string& web, int field) {
  std::string manifest = ReadFile(web + "/manifest.txt");
  size_t at = manifest.rfind("\n" + kVersions.back() + " ") + 1;
  for (int k = 0; k < field; ++k) at = manifest.find(' ', at) + 1;
  manifest.replace(at, 64, std::string(64, '0'));
  WriteFile(web + "/manifest.txt", manifest);
}

TEST_F(ClientUpdateTest, FaultsTakeAnotherRouteOrLeaveTheDatabaseAsItWas) {
  const std::string direct = "/" + PatchPath(0, 3);
  const std::string firstLink = "/" + PatchPath(0, 1);
  const std::string full = "/full/" + kVersions.back() + ".dat.lzma";
  struct Case {
    const char* name;
    int held;
    std::vector<std::pair<std::string, Fault>> faults;
    std::function<void(const std::string& web)> change;  // of the served copy
    int32_t error;          // RANVIK_OK: the newest release by another route
    int32_t route;          // for RANVIK_OK
    std::string cause;      // in the message; for RANVIK_OK the note of a failed route, if any
  };
  const std::vector<Case> cases = {
      {"a missing patch: the chain", 0, {{direct, Fault::kNotFound}}, nullptr, RANVIK_OK, RANVIK_ROUTE_CHAIN, ""},
      {"a missing patch and link: the full copy", 0, {{direct, Fault::kNotFound}, {firstLink, Fault::kNotFound}},
       nullptr, RANVIK_OK, RANVIK_ROUTE_FULL, ""},
      {"a damaged patch: the chain", 0, {}, [&](const std::string& web) { FlipByte(web + direct, 8); }, RANVIK_OK,
       RANVIK_ROUTE_CHAIN, direct.substr(1) + ": header CRC mismatch"},
      {"a damaged stream: the chain", 0, {},
       [&](const std::string& web) { FlipByte(web + direct, ReadFile(web + direct).size() - 10); }, RANVIK_OK,
       RANVIK_ROUTE_CHAIN, direct.substr(1) + ": "},
      {"a stall in the patch: the chain", 0, {{direct, Fault::kStallMidway}}, nullptr, RANVIK_OK, RANVIK_ROUTE_CHAIN,
       "timed out: no data for 1 s"},
      {"a server error on the manifest", 0, {{"/manifest.txt", Fault::kServerError}}, nullptr, RANVIK_ERROR_NETWORK,
       0, "/manifest.txt: HTTP status 500"},
      {"a server error on every route", 2,
       {{"/" + PatchPath(2, 3), Fault::kServerError}, {full, Fault::kServerError}}, nullptr, RANVIK_ERROR_NETWORK, 0,
       "HTTP status 500"},
      {"a body cut short", -1, {{full, Fault::kCutShort}}, nullptr, RANVIK_ERROR_NETWORK, 0,
       "body cut short: "},
      {"a damaged patch and no other route", 2, {{full, Fault::kNotFound}},
       [&](const std::string& web) { FlipByte(web + "/" + PatchPath(2, 3), 8); }, RANVIK_ERROR_NETWORK, 0,
       "header CRC mismatch"},
      // Every route's result is checked by its records, a full copy by its bytes as well.
      {"a manifest whose SHA-256 does not match: a patch", 0, {},
       [](const std::string& web) { WrongNewestDigest(web, 3); }, RANVIK_OK, RANVIK_ROUTE_DIRECT, ""},
      {"a manifest whose SHA-256 does not match: no database", -1, {},
       [](const std::string& web) { WrongNewestDigest(web, 3); }, RANVIK_ERROR_RESULT_MISMATCH, 0,
       "expected 0000000000000000000000000000000000000000000000000000000000000000"},
      {"a manifest whose records digest does not match: no route", 0, {},
       [](const std::string& web) { WrongNewestDigest(web, 4); }, RANVIK_ERROR_RESULT_MISMATCH, 0,
       "expected 0000000000000000000000000000000000000000000000000000000000000000, the release's"},
      {"a stalled server", 0, {{"/versions.txt", Fault::kStall}}, nullptr, RANVIK_ERROR_NETWORK, 0,
       "/versions.txt: timed out: no data for 1 s"},
      {"a release that the manifest does not list yet", 1, {},
       [](const std::string& web) { WriteFile(web + "/versions.txt", ListText("20260505\r\n")); },
       RANVIK_ERROR_TRY_LATER, 0, "does not list version 20260505"},
      {"a full copy that does not decode to its declared size", -1, {},
       [&](const std::string& web) { FlipByte(web + full, 5); }, RANVIK_ERROR_BAD_PUBLICATION, 0, full.substr(1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder served;
    const std::string web = served.Child("web");
    CopyFolder(publication_->Web(), web);
    if (c.change) c.change(web);
    FaultServer server(web);
    for (const auto& fault : c.faults) server.SetFault(fault.first, fault.second);
    Client client(*publication_, c.held);
    Updater updater;
    const int32_t error = ranvik_update(updater.handle, client.db().c_str(), server.BaseUrl().c_str());
    const std::string message = ranvik_updater_message(updater.handle);
    EXPECT_EQ(error, c.error) << message;
    EXPECT_NE(message.find(c.cause), std::string::npos) << message;
    if (c.error == RANVIK_OK) {
      EXPECT_TRUE(ReadFile(client.db()) == ReadFile(publication_->Newest()));
      EXPECT_EQ(updater.Report().route, c.route);
      // A patch that the server does not have drops its route before it is tried.
      EXPECT_EQ(updater.Report().failed_routes > 0, !c.cause.empty());
    } else {
      EXPECT_EQ(message.find('\n'), std::string::npos) << message;
      EXPECT_EQ(updater.Report().changed, 0);
      if (c.held >= 0) {
        EXPECT_TRUE(ReadFile(client.db()) == client.before());
      }
    }
    EXPECT_EQ(client.Entries(), client.EntriesAfterUpdate(c.held >= 0 || c.error == RANVIK_OK));
  }
}

TEST_F(ClientUpdateTest, ARefusedConnectionLeavesTheDatabaseAsItWas) {
  RefusingPort refusing;
  Client client(*publication_, 1);
  Updater updater;
  EXPECT_EQ(ranvik_update(updater.handle, client.db().c_str(), refusing.BaseUrl().c_str()), RANVIK_ERROR_NETWORK);
  // WinHTTP cannot tell a refused connection from an unreachable host.
  const std::string message = ranvik_updater_message(updater.handle);
  EXPECT_EQ(message.rfind(refusing.BaseUrl() + "/versions.txt: connection refused", 0), 0u) << message;
  EXPECT_EQ(message.find('\n'), std::string::npos) << message;
  EXPECT_TRUE(ReadFile(client.db()) == client.before());
  EXPECT_EQ(client.Entries(), client.EntriesAfterUpdate(true));
}

TEST_F(ClientUpdateTest, ApplyPatchChecksTheResultsDigest) {
  Client client(*publication_, 0);
  const std::string patch = publication_->Web() + "/" + PatchPath(0, 1);
  const std::string out = client.db() + ".next";
  std::string digest;
  ASSERT_TRUE(platform::Sha256OfFile(Wide(publication_->Archive(1)), &digest).ok());
  Updater updater;
  std::string wrong = digest;
  wrong[0] = wrong[0] == '0' ? '1' : '0';
  EXPECT_EQ(ranvik_apply_patch(updater.handle, client.db().c_str(), patch.c_str(), out.c_str(), wrong.c_str()),
            RANVIK_ERROR_RESULT_MISMATCH);
  EXPECT_EQ(client.Entries(), std::vector<std::string>{"client.dat"});
  for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_EQ(ranvik_apply_patch(updater.handle, client.db().c_str(), patch.c_str(), out.c_str(), digest.c_str()),
            RANVIK_OK)
      << ranvik_updater_message(updater.handle);
  EXPECT_TRUE(ReadFile(out) == ReadFile(publication_->Archive(1)));
}

// An update and an apply each first remove the temporary files that earlier
// writes to their database left beside it, but not one that a writer still
// holds, nor those of another file.
TEST_F(ClientUpdateTest, UpdateAndApplyRemoveOnlyTheirOwnAbandonedTemporaryFiles) {
  TempFolder work;
  NginxServer nginx(publication_->Web(), work.path());
  const struct {
    const char* name;
    std::function<int32_t(ranvik_updater*, const std::string& db)> run;
    std::vector<std::string> leaves;  // besides the database
  } calls[] = {
      {"update", [&](ranvik_updater* updater, const std::string& db) {
         return ranvik_update(updater, db.c_str(), nginx.BaseUrl().c_str());
       }, {"client.dat.lock"}},
      {"apply", [&](ranvik_updater* updater, const std::string& db) {
         const std::string patch = publication_->Web() + "/" + PatchPath(1, 2);
         return ranvik_apply_patch(updater, db.c_str(), patch.c_str(), db.c_str(), nullptr);
       }, {}},
  };
  for (const auto& call : calls) {
    SCOPED_TRACE(call.name);
    Client client(*publication_, 1);
    const std::string folder = client.db().substr(0, client.db().find_last_of("/\\"));
    const std::string abandoned = TemporaryNameOf("client.dat");
    const std::vector<std::string> others = {TemporaryNameOf("old-client.dat"), TemporaryNameOf("client.dat.bak"),
                                             "client.dat.tmp"};
    for (const std::string& name : others) WriteFile(folder + "/" + name, "another file's");
    WriteFile(folder + "/" + abandoned, "left by a client that was stopped");
    // A download of another client of the same database, still at work.
    platform::ScratchFile writer(Wide(client.db()));
    ASSERT_TRUE(writer.Create().ok());
    const std::string written = platform::Utf8FromUtf16(writer.path());
    const std::string held = written.substr(written.find_last_of("/\\") + 1);

    Updater updater;
    ASSERT_EQ(call.run(updater.handle, client.db()), RANVIK_OK) << ranvik_updater_message(updater.handle);
    std::vector<std::string> expected = others;
    expected.push_back("client.dat");
    expected.push_back(held);
    expected.insert(expected.end(), call.leaves.begin(), call.leaves.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(client.Entries(), expected);
  }
}

// ranvik update over the library: the result line, --json, and the exit statuses.
TEST_F(ClientUpdateTest, RanvikUpdateReportsTheRouteAndExitsByTheOutcome) {
  TempFolder work;
  NginxServer nginx(publication_->Web(), work.path());
  Client client(*publication_, 1);
  ProgramOutcome outcome = RunProgram(ranvik_PATH, {"update", client.db(), nginx.BaseUrl()});
  EXPECT_EQ(outcome.exitStatus, 0) << outcome.standardError;
  EXPECT_EQ(outcome.standardError, "");
  EXPECT_EQ(outcome.standardOutput.rfind(client.db() + ": updated from 20260202 to version 20260404 by a chain of 2 "
                                                       "patches (",
                                         0),
            0u)
      << outcome.standardOutput;
  EXPECT_TRUE(ReadFile(client.db()) == ReadFile(publication_->Newest()));

  outcome = RunProgram(ranvik_PATH, {"update", "--json", client.db(), nginx.BaseUrl()});
  EXPECT_EQ(outcome.exitStatus, 0) << outcome.standardError;
  EXPECT_EQ(outcome.standardOutput.rfind("{\"ok\":true,\"changed\":false,\"old_version\":20260404,\"new_version\":"
                                         "20260404,\"route\":\"none\",",
                                         0),
            0u)
      << outcome.standardOutput;

  RefusingPort refusing;
  outcome = RunProgram(ranvik_PATH, {"update", client.db(), refusing.BaseUrl(), "--retries", "0"});
  EXPECT_EQ(outcome.exitStatus, 75);
  EXPECT_EQ(outcome.standardOutput, "");
  EXPECT_EQ(outcome.standardError.rfind("ranvik: " + refusing.BaseUrl() + "/versions.txt: connection refused", 0), 0u)
      << outcome.standardError;

  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{"update", client.db()}, {"update", client.db(), nginx.BaseUrl(), "--retries", "11"},
        {"update", client.db(), nginx.BaseUrl(), "--timeout", "0"}, {"update", "-", nginx.BaseUrl()}}) {
    outcome = RunProgram(ranvik_PATH, wrong);
    EXPECT_EQ(outcome.exitStatus, 2) << outcome.standardError;
  }
  EXPECT_TRUE(ReadFile(client.db()) == ReadFile(publication_->Newest()));
}

// What a client's folder holds before an update: a release, no file, or a
// file that is no database.
constexpr int kNoFile = -1;
constexpr int kTextFile = -2;

std::string PrepareClient(const Client& client, int held) {
  if (held == kTextFile) WriteFile(client.db(), "hello\n");
  return FileExists(client.db()) ? ReadFile(client.db()) : "";
}

// The exit status tells a failure that a later run may not meet (75) from one
// that stays (1) and from a wrong call (2); a file that is no database is
// replaced only with -f, and refused before anything is downloaded.
TEST_F(ClientUpdateTest, RanvikUpdateExitStatusesTellSuccessRetryLaterAndFailure) {
  const std::string newest = kVersions.back();
  struct Case {
    const char* name;
    int held;
    std::function<void(const std::string& web, FaultServer* server)> fault;
    std::vector<std::string> options;
    int exitStatus;
    const char* output;  // the start of standard output, after "DB: "
    const char* error;   // part of standard error
    bool replaced;
  };
  const auto none = [](const std::string&, FaultServer*) {};
  const Case cases[] = {
      {"up to date", 3, none, {}, 0, "version 20260404 is the newest release; unchanged (", "", false},
      {"a chain", 1, none, {}, 0, "updated from 20260202 to version 20260404 by a chain of 2 patches", "", true},
      {"no file, quiet", kNoFile, none, {"-q"}, 0, "", "", true},
      {"a text file", kTextFile, none, {}, 1, "",
       "ranvik: CLIENT: not a database: its 6 bytes do not go beyond the 8-byte header; not replaced; -f (--force) "
       "replaces it with the newest release\n",
       false},
      {"a text file, forced", kTextFile, none, {"-f"}, 0, "created at version 20260404 by the full copy", "", true},
      {"a server error", 1, [](const std::string&, FaultServer* server) {
         server->SetFault("/versions.txt", Fault::kServerError);
       }, {}, 75, "", "/versions.txt: HTTP status 500", false},
      {"a timeout", 1, [](const std::string&, FaultServer* server) {
         server->SetFault("/versions.txt", Fault::kStall);
       }, {"--timeout", "1"}, 75, "", "/versions.txt: ", false},
      {"in the middle of a release", 1, [](const std::string& web, FaultServer*) {
         WriteFile(web + "/versions.txt", ListText("20260505\r\n"));
       }, {}, 75, "", "does not list version 20260505 of versions.txt yet", false},
      {"a malformed manifest", 1, [](const std::string& web, FaultServer*) {
         WriteFile(web + "/manifest.txt", "not a manifest\n");
       }, {}, 1, "", "/manifest.txt: ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder work;
    const std::string web = work.Child("web");
    CopyFolder(publication_->Web(), web);
    FaultServer server(web);
    c.fault(web, &server);
    Client client(*publication_, c.held);
    const std::string before = PrepareClient(client, c.held);
    std::vector<std::string> arguments = {"update", client.db(), server.BaseUrl(), "--retries", "0"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const ProgramOutcome outcome = RunProgram(ranvik_PATH, arguments);
    EXPECT_EQ(outcome.exitStatus, c.exitStatus) << outcome.standardError;
    const std::string output = *c.output == '\0' ? "" : client.db() + ": " + c.output;
    EXPECT_EQ(outcome.standardOutput.substr(0, output.size()), output) << outcome.standardOutput;
    std::string error = c.error;
    if (error.find("CLIENT") != std::string::npos) error.replace(error.find("CLIENT"), 6, client.db());
    EXPECT_NE(outcome.standardError.find(error), std::string::npos) << outcome.standardError;
    if (c.replaced) {
      EXPECT_TRUE(ReadFile(client.db()) == ReadFile(publication_->Newest()));
    } else if (c.held != kNoFile) {
      EXPECT_TRUE(ReadFile(client.db()) == before);
    }
    if (c.held == kTextFile && c.exitStatus != 0) EXPECT_EQ(server.RequestCount("/versions.txt"), 0);
  }
  RefusingPort refusing;
  const std::vector<std::string> wrongCalls[] = {
      {"update", "client.dat", "ftp://127.0.0.1/web"},
      {"update", "client.dat", refusing.BaseUrl(), "--check", "--timeout", "601"},
  };
  for (const std::vector<std::string>& call : wrongCalls) {
    const ProgramOutcome outcome = RunProgram(ranvik_PATH, call);
    EXPECT_EQ(outcome.exitStatus, 2) << outcome.standardError;
    EXPECT_NE(outcome.standardError.find("usage: ranvik update DB BASE_URL"), std::string::npos);
  }
}

// --check says what an update would download, by the sizes that the manifest
// and the server give, and writes nothing: no database, no lock file, no
// temporary file.
TEST_F(ClientUpdateTest, RanvikUpdateCheckSaysWhatItWouldDownloadAndWritesNothing) {
  TempFolder work;
  NginxServer nginx(publication_->Web(), work.path());
  const std::string web = publication_->Web() + "/";
  const std::string full = "full/" + kVersions.back() + ".dat.lzma";
  const auto size = [&](const std::string& file) { return std::to_string(ReadFile(web + file).size()); };
  const struct {
    const char* name;
    int held;
    std::vector<std::string> options;
    int exitStatus;
    std::string output;  // after "DB: "
  } cases[] = {
      {"up to date", 3, {}, 0, "version 20260404 is the newest release; nothing to download\n"},
      {"the first release", 0, {}, 0,
       "would update from 20260101 to version 20260404 by the direct patch: " + PatchPath(0, 3) + " (" +
           size(PatchPath(0, 3)) + " bytes)\n"},
      {"the second release", 1, {}, 0,
       "would update from 20260202 to version 20260404 by a chain of 2 patches: " + PatchPath(1, 2) + ", " +
           PatchPath(2, 3) + " (" +
           std::to_string(ReadFile(web + PatchPath(1, 2)).size() + ReadFile(web + PatchPath(2, 3)).size()) +
           " bytes)\n"},
      {"no file", kNoFile, {}, 0, "would create version 20260404 by the full copy: " + full + " (" + size(full) +
                                      " bytes)\n"},
      {"a text file", kTextFile, {}, 1, ""},
      {"a text file, forced", kTextFile, {"-f"}, 0,
       "would create version 20260404 by the full copy: " + full + " (" + size(full) + " bytes)\n"},
      {"quiet", 1, {"-q"}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Client client(*publication_, c.held);
    const std::string before = PrepareClient(client, c.held);
    const std::vector<std::string> entries = client.Entries();
    std::vector<std::string> arguments = {"update", "--check", client.db(), nginx.BaseUrl()};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const ProgramOutcome outcome = RunProgram(ranvik_PATH, arguments);
    EXPECT_EQ(outcome.exitStatus, c.exitStatus) << outcome.standardError;
    EXPECT_EQ(outcome.standardOutput, c.output.empty() ? "" : client.db() + ": " + c.output);
    EXPECT_EQ(client.Entries(), entries);
    if (c.held != kNoFile) EXPECT_TRUE(ReadFile(client.db()) == before);
  }
  Client client(*publication_, 1);
  const ProgramOutcome json = RunProgram(ranvik_PATH, {"update", "--check", "--json", client.db(), nginx.BaseUrl()});
  EXPECT_EQ(json.exitStatus, 0) << json.standardError;
  EXPECT_NE(json.standardOutput.find("\"route\":\"chain\",\"steps\":2,\"files\":[\"" + PatchPath(1, 2) + "\",\"" +
                                     PatchPath(2, 3) + "\"],"),
            std::string::npos)
      << json.standardOutput;
  EXPECT_EQ(client.Entries(), std::vector<std::string>{"client.dat"});
}

// Two updates of one database take turns on its lock file: while the first
// holds it (its download held by the server), a second with --no-wait is
// refused with 75 before it downloads anything, and a third waits, then finds
// the newest release that the first wrote.
TEST_F(ClientUpdateTest, RanvikUpdatesOfOneDatabaseTakeTurns) {
  FaultServer server(publication_->Web());
  server.SetFault("/versions.txt", Fault::kHeld, 1);
  Client client(*publication_, 1);
  const std::vector<std::string> update = {"update", client.db(), server.BaseUrl(), "--retries", "0"};
  ProgramOutcome first;
  std::thread firstRun([&] { first = RunProgram(ranvik_PATH, update); });
  ASSERT_TRUE(server.WaitForRequests("/versions.txt", 1, 60));
  platform::FileLock probe;
  ASSERT_TRUE(platform::FileLock::TryAcquire(Wide(client.db() + ".lock"), &probe).ok());
  EXPECT_FALSE(probe.held());  // the first update holds its turn while it downloads

  std::vector<std::string> noWait = update;
  noWait.push_back("--no-wait");
  const ProgramOutcome refused = RunProgram(ranvik_PATH, noWait);
  EXPECT_EQ(refused.exitStatus, 75);
  EXPECT_EQ(refused.standardError, "ranvik: " + client.db() + ": another update of it is under way (it holds " +
                                       client.db() + ".lock)\n");
  EXPECT_EQ(server.RequestCount("/versions.txt"), 1);
  EXPECT_TRUE(ReadFile(client.db()) == client.before());

  ProgramOutcome third;
  std::thread thirdRun([&] { third = RunProgram(ranvik_PATH, update); });
  server.ReleaseHeld();
  firstRun.join();
  thirdRun.join();
  EXPECT_EQ(first.exitStatus, 0) << first.standardError;
  EXPECT_EQ(first.standardOutput.rfind(client.db() + ": updated from 20260202 to version 20260404", 0), 0u)
      << first.standardOutput;
  EXPECT_EQ(third.exitStatus, 0) << third.standardError;
  EXPECT_EQ(third.standardOutput.rfind(client.db() + ": version 20260404 is the newest release; unchanged", 0), 0u)
      << third.standardOutput;
  EXPECT_TRUE(ReadFile(client.db()) == ReadFile(publication_->Newest()));
  EXPECT_EQ(client.Entries(), client.EntriesAfterUpdate(true));
}

// A release dated in the year 300000 has the version 3000000101, above 2^31,
// whose name is "-1294967195" as "%d" prints it: its archive, its patch
// folder and file, its full copy, the manifest and the list all use that one
// name, the web check holds the folder, and a client reads it back to the
// version and updates to it.
TEST(VersionNameTest, AVersionAbove2To31HasOneNameEverywhere) {
  const std::string name = "-1294967195";
  TempFolder drops;
  ProgramFolder programs;
  std::vector<BuildRecord> first = SampleRelease(200, 2026, 1, 1);
  std::vector<BuildRecord> far = SampleRelease(200, 300000, 1, 1);
  far[5].country = "Far";
  ExpectShown(programs.Drop({WriteDatabase(drops.Child("first.dat"), first)}), kSuccessNotice);
  ExpectShown(programs.Drop({WriteDatabase(drops.Child("far.dat"), far)}), kSuccessNotice);
  const std::string patch = "web/" + name + "/20260101-" + name + ".dif";
  ExpectPatch(programs.Child(patch), first, far);
  for (const std::string& file : {"dat/" + name + ".dat", "web/full/" + name + ".dat.lzma", patch}) {
    EXPECT_TRUE(FileExists(programs.Child(file))) << file;
  }
  EXPECT_EQ(ReadFile(programs.Child("web/versions.txt")), ListText(name + "\r\n"));
  EXPECT_NE(ReadFile(programs.Child("web/manifest.txt")).find("\n" + name + " 200 "), std::string::npos);

  const ProgramOutcome check = RunProgram(ranvik_PATH, {"web", "check", programs.path()});
  EXPECT_EQ(check.exitStatus, 0) << check.standardOutput;

  TempFolder work;
  NginxServer nginx(programs.Child("web"), work.path());
  const std::string db = work.Child("client.dat");
  WriteFile(db, BuildBytes(first));
  Updater updater;
  ASSERT_EQ(ranvik_update(updater.handle, db.c_str(), nginx.BaseUrl().c_str()), RANVIK_OK)
      << ranvik_updater_message(updater.handle);
  EXPECT_EQ(updater.Report().new_version, 3000000101u);
  EXPECT_EQ(updater.Report().route, RANVIK_ROUTE_DIRECT);
  EXPECT_TRUE(ReadFile(db) == ReadFile(programs.Child("dat/" + name + ".dat")));
}

}  // namespace
}  // namespace ranvik_test
