// `ranvik update` against a server that lies: full copies that are not the
// release, patches whose claims or texts are out of all proportion to their
// size, answers that drip, a manifest of thousands of releases, and a file
// size limit. In each the client's file stays byte for byte as it was and no
// temporary file stays beside it, and the memory (peak resident size from the
// kernel), the time and the number of requests stay within their bounds.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "client/local_database.h"
#include "database/database_builder.h"
#include "database/database_format.h"
#include "format/full_copy.h"
#include "format/published_names.h"
#include "format/records_digest.h"
#include "format/release_manifest.h"
#include "format/release_names.h"
#include "platform/digest.h"
#include "tests/support/dropshelf_fixtures.h"
#include "tests/support/fault_server.h"
#include "tests/support/hostile_shapes.h"

namespace ranvik_test {
namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;

std::string Sha256Of(const std::string& bytes) {
  std::string digest;
  EXPECT_TRUE(platform::Sha256OfBytes(bytes, &digest).ok());
  return digest;
}

// The manifest line of a database file, with its full copy when given one.
ranvik::ManifestEntry EntryOf(const TempFolder& scratch, const std::string& database, bool withFullCopy) {
  const std::string path = scratch.Child("entry.dat");
  WriteFile(path, database);
  ranvik::DatabaseRecords records;
  EXPECT_TRUE(ranvik::ReadDatabaseRecords(path, &records).ok());
  ranvik::ManifestEntry entry{records.version, static_cast<uint32_t>(records.records.size()),
                              static_cast<uint32_t>(database.size()), Sha256Of(database), "", "", 0};
  EXPECT_TRUE(ranvik::DigestOfRecords(records.records, &entry.recordsSha256).ok());
  if (withFullCopy) entry.fullPath = ranvik::FullCopyPath(entry.version);
  return entry;
}

// A publisher's web folder, written by hand: the client holds OneRecordRelease(1);
// the newest release is OneRecordRelease(2), with its full copy.
class HostileWeb {
 public:
  HostileWeb() : older_(OneRecordRelease(1)) {
    entries_ = {EntryOf(scratch_, older_, false), {}};
    SetNewest(OneRecordRelease(2));
  }

  // Makes `database` the newest release, with its full copy.
  void SetNewest(const std::string& database) {
    entries_.back() = EntryOf(scratch_, database, true);
    FullCopy(database);
  }

  std::string Web() const { return folder_.path(); }
  const std::string& Older() const { return older_; }
  std::vector<ranvik::ManifestEntry>& Entries() { return entries_; }

  // Serves `database`'s full copy as the newest release's.
  void FullCopy(const std::string& database) {
    std::string fullCopy;
    ASSERT_TRUE(ranvik::EncodeFullCopy(database, &fullCopy).ok());
    Put(entries_.back().fullPath, fullCopy);
    entries_.back().fullSize = fullCopy.size();
  }

  void Put(const std::string& path, const std::string& bytes) const {
    const std::string file = folder_.Child(path);
    MakeFolders(file.substr(0, file.rfind('/')));
    WriteFile(file, bytes);
  }

  // versions.txt and manifest.txt as the entries now stand.
  void Publish() const {
    Put(ranvik::kVersionListName, ListText(ranvik::VersionText(entries_.back().version) + "\r\n"));
    Put(ranvik::kManifestName, ranvik::EncodeManifest(entries_));
  }

 private:
  static void MakeFolders(const std::string& folder) {
    if (folder.empty() || access(folder.c_str(), F_OK) == 0) return;
    MakeFolders(folder.substr(0, folder.rfind('/')));
    mkdir(folder.c_str(), 0777);
  }

  TempFolder folder_;
  TempFolder scratch_;
  std::string older_;
  std::vector<ranvik::ManifestEntry> entries_;
};

struct Bounds {
  uint64_t peakResidentBytes;  // 0: not bounded (a sanitizer's memory is its own)
  double seconds;
  int requests;
};

struct Case {
  const char* name;
  std::function<void(HostileWeb*, FaultServer*)> serve;
  std::vector<std::string> options;  // of ranvik update
  uint64_t memoryLimit;              // 0: none
  int exitStatus;
  std::string message;  // in the standard error
  Bounds bounds;
};

std::string PatchPath1To2() { return ranvik::PatchPath(1, 2); }

TEST(HostileClientTest, LiesOfTheServerLeaveTheDatabaseAsItWasAndCostLittle) {
  const std::vector<Case> cases = {
      {"no patch and no full copy of the newest release: no route, and no success claimed",
       [](HostileWeb* web, FaultServer*) {
         web->Entries().back().fullPath.clear();
         web->Entries().back().fullSize = 0;
       },
       {}, 0, 1, "no patch and no full copy lead to version 2", {0, 30, 4}},
      {"a 30-byte text as the full copy, with its size and SHA-256 in the manifest",
       [](HostileWeb* web, FaultServer*) {
         const std::string text = "thirty bytes that are no file.";
         web->FullCopy(text);
         web->Entries().back().size = text.size();
         web->Entries().back().sha256 = Sha256Of(text);
       },
       {}, 0, 1, "full/2.dat.lzma: is not a database", {0, 60, 4}},
      {"the full copy of an older release as the newest's",
       [](HostileWeb* web, FaultServer*) {
         web->FullCopy(web->Older());
         web->Entries().back().size = web->Older().size();
         web->Entries().back().sha256 = Sha256Of(web->Older());
       },
       {}, 0, 1, "is a database of version 1, expected 2", {0, 60, 4}},
      {"2,097,000 inserts in a small patch, the record count raised in the manifest",
       [](HostileWeb* web, FaultServer*) {
         web->Put(PatchPath1To2(), ManyInsertsOfOneLongText(2097000, 1));
         web->Entries().back().records = 2097001;
       },
       {}, 0, 1, "full copy full/2.dat.lzma: ", {600 * kMiB, 120, 6}},
      {"the same under a memory limit: the patch fails alone, the full copy is still tried",
       [](HostileWeb* web, FaultServer*) {
         web->Put(PatchPath1To2(), ManyInsertsOfOneLongText(2097000, 1));
         web->Entries().back().records = 2097001;
       },
       {}, 160 * kMiB, 1, "direct patch 2/1-2.dif: out of memory", {0, 120, 6}},
      {"100,000 inserts that all show one 16 MB text",
       [](HostileWeb* web, FaultServer*) {
         web->Put(PatchPath1To2(), ManyInsertsOfOneLongText(100000, 16000000));
         web->Entries().back().records = 100001;
       },
       {}, 0, 1, "texts add up to more than", {600 * kMiB, 60, 6}},
      {"a manifest that drips: the least rate",
       [](HostileWeb*, FaultServer* server) { server->SetFault("/manifest.txt", Fault::kDrip); },
       {"--timeout", "1"}, 0, 75, "less than 1024 bytes a second for 1 s", {0, 30, 2}},
      {"a full copy that stalls: the whole update's time",
       [](HostileWeb*, FaultServer* server) { server->SetFault("/full/2.dat.lzma", Fault::kStall); },
       {"--max-time", "2"}, 0, 75, "the update's time of 2 s is up", {0, 30, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.memoryLimit != 0 && kSanitizedBuild) continue;  // a sanitizer reserves more than the limit
    HostileWeb web;
    FaultServer server(web.Web());
    c.serve(&web, &server);
    web.Publish();
    TempFolder client;
    const std::string db = client.Child("client.dat");
    WriteFile(db, web.Older());
    std::vector<std::string> arguments = {"update", db, server.BaseUrl()};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const auto start = std::chrono::steady_clock::now();
    const ProgramOutcome outcome = c.memoryLimit != 0
                                       ? RunProgramWithMemoryLimit(ranvik_PATH, arguments, "", {}, c.memoryLimit)
                                       : RunProgram(ranvik_PATH, arguments);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: %.1f s, peak %llu MiB, %d requests\n", c.name, seconds,
                static_cast<unsigned long long>(outcome.peakResidentBytes / kMiB), server.AllRequestCount());
    EXPECT_EQ(outcome.exitStatus, c.exitStatus) << outcome.standardError;
    EXPECT_NE(outcome.standardError.find(c.message), std::string::npos) << outcome.standardError;
    EXPECT_TRUE(ReadFile(db) == web.Older());
    EXPECT_EQ(ListFolder(client.path()), (std::vector<std::string>{"client.dat", "client.dat.lock"}));
    EXPECT_LT(seconds, c.bounds.seconds);
    EXPECT_LE(server.AllRequestCount(), c.bounds.requests);
    if (c.bounds.peakResidentBytes != 0 && !kSanitizedBuild) {
      EXPECT_LT(outcome.peakResidentBytes, c.bounds.peakResidentBytes);
    }
  }
}

// A manifest of 20,000 releases with the client at the first: no chain of
// them all is probed, and the full copy brings the newest.
TEST(HostileClientTest, AManifestOfThousandsOfReleasesCostsAFewRequests) {
  HostileWeb web;
  std::vector<ranvik::ManifestEntry>& entries = web.Entries();
  const ranvik::ManifestEntry second = entries.back();
  for (uint32_t version = 3; version <= 20000; ++version) {
    entries.push_back({version, 1, second.size, second.sha256, second.recordsSha256, "", 0});
  }
  const std::string newestFile = OneRecordRelease(20000);
  web.SetNewest(newestFile);
  web.Publish();
  FaultServer server(web.Web());
  TempFolder client;
  const std::string db = client.Child("client.dat");
  WriteFile(db, web.Older());
  const ProgramOutcome outcome = RunProgram(ranvik_PATH, {"update", db, server.BaseUrl()});
  EXPECT_EQ(outcome.exitStatus, 0) << outcome.standardError;
  EXPECT_TRUE(ReadFile(db) == newestFile);
  // The lists, the direct patch's HEAD, and the full copy.
  EXPECT_EQ(server.AllRequestCount(), 4);
}

// A file size limit below the download: the write fails and is reported, not
// a SIGXFSZ that would end the program and leave its temporary file.
TEST(HostileClientTest, AFileSizeLimitIsAWriteErrorThatLeavesNoTemporaryFile) {
  HostileWeb web;
  // A text that does not compress, so that the full copy is larger than the limit.
  std::string text(1 << 16, 'a');
  uint32_t state = 1;
  for (char& c : text) c = static_cast<char>('a' + (state = state * 1103515245 + 12345) % 26);
  std::string newest;
  ASSERT_TRUE(ranvik::BuildDatabase(std::vector<BuildRecord>{{0, 0xFFFFFFFE, text, "a"},
                                                             {0xFFFFFFFF, 0xFFFFFFFF, "V",
                                                              ranvik::DateTextOfVersion(2, ranvik::DateForm::kCompact)}},
                                    &newest)
                  .ok());
  web.SetNewest(newest);
  ASSERT_GT(web.Entries().back().fullSize, 16384u);
  web.Publish();
  FaultServer server(web.Web());
  TempFolder client;
  const std::string db = client.Child("client.dat");
  WriteFile(db, web.Older());
  const ProgramOutcome outcome = RunProgramWithFileSizeLimit(ranvik_PATH, {"update", db, server.BaseUrl()}, "", {},
                                                             8192);
  // A download that cannot be written is one to try again later, once the
  // room is there.
  EXPECT_EQ(outcome.exitStatus, 75) << outcome.standardError;
  EXPECT_NE(outcome.standardError.find("too large"), std::string::npos) << outcome.standardError;
  EXPECT_TRUE(ReadFile(db) == web.Older());
  EXPECT_EQ(ListFolder(client.path()), (std::vector<std::string>{"client.dat", "client.dat.lock"}));
}

// A read-only database of another owner is replaced by one of the same mode
// and, where the process may give it, the same owner.
TEST(HostileClientTest, TheNewDatabaseKeepsTheModeAndOwnerOfTheOld) {
  HostileWeb web;
  web.Publish();
  FaultServer server(web.Web());
  TempFolder client;
  const std::string db = client.Child("client.dat");
  WriteFile(db, web.Older());
  const bool superuser = geteuid() == 0;
  if (superuser) ASSERT_EQ(chown(db.c_str(), 12345, 23456), 0);
  ASSERT_EQ(chmod(db.c_str(), 0444), 0);
  const ProgramOutcome outcome = RunProgram(ranvik_PATH, {"update", db, server.BaseUrl()});
  EXPECT_EQ(outcome.exitStatus, 0) << outcome.standardError;
  EXPECT_TRUE(ReadFile(db) == OneRecordRelease(2));
  struct stat status;
  ASSERT_EQ(stat(db.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0444u);
  if (superuser) {
    EXPECT_EQ(status.st_uid, 12345u);
    EXPECT_EQ(status.st_gid, 23456u);
  }
}

}  // namespace
}  // namespace ranvik_test
