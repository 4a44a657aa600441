// Signed releases, end to end: a program folder whose key ranvik key
// generate made, releases that real Dropshelf drops sign, and a server of
// the test's own on 127.0.0.1 that serves a copy of the web folder as an
// attacker changed it. Each attack ends with the client's database byte for
// byte as it was and no temporary file; the publisher's own publication,
// signed by a key that the client was given, goes through.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "format/release_manifest.h"
#include "format/signify_files.h"
#include "ranvik/client.h"
#include "tests/support/dropshelf_fixtures.h"
#include "tests/support/fault_server.h"

namespace ranvik_test {
namespace {

// Four releases of 400 adjoining ranges; each gives a few ranges new texts.
const std::vector<std::string>& kVersions = kMonthlyVersions;

// Record k + 1 and each 37th after it are renamed, so release 0 changes records 1, 38, 75 and
// release 1 changes 2, 39, 76. Neighbouring releases thus differ in a few places only, which suits
// a patch. k must be below 4, the number of versions.
std::vector<BuildRecord> Release(size_t k) { return MonthlyRelease(k, 400, 37); }

// Paths are UTF-8, hence u8path. The parent of the target has to exist, and a file already there
// makes the copy throw, so the target should be new.
void CopyTree(const std::string& from, const std::string& to) {
  std::filesystem::copy(std::filesystem::u8path(from), std::filesystem::u8path(to),
                        std::filesystem::copy_options::recursive);
}

// A failure is recorded with EXPECT because ASSERT needs a function that returns void; the
// signature is returned even then.
ranvik::Signature SignatureBy(const ranvik::SecretKey& key, const std::string& text) {
  ranvik::Signature signature;
  EXPECT_TRUE(ranvik::SignMessage(key, text, &signature).ok());
  return signature;
}

// Signs exactly the bytes of the text, so a manifest has to be in its final form before this is
// called.
std::string SignatureFileBy(const ranvik::SecretKey& key, const std::string& text) {
  return ranvik::EncodeSignatureFile(SignatureBy(key, text), "release.pub");
}

// The publisher: a key made by ranvik key generate, the first two releases
// dropped (their web folder kept as it was then), then the third.
class SignedPublication {
 public:
  // The key is made before the first drop, so that each release is signed from the start.
  SignedPublication() {
    const ProgramOutcome made = RunProgram(ranvik_PATH, {"key", "generate", programs_.path()});
    EXPECT_EQ(made.exitStatus, 0) << made.standardError;
    // The tool prints the key with a line end, which is cut off so that the text can be passed on
    // as a key.
    publicKey_ = made.standardOutput.substr(0, made.standardOutput.find('\n'));
    // The secret half is kept so that a test can sign a manifest it has altered as the publisher
    // would.
    EXPECT_TRUE(ranvik::DecodeSecretKeyFile(ReadFile(programs_.Child("release.sec")), &secretKey_).ok());
    // Releases 0 to 2 are dropped; release 3 has a name in kVersions but is never published. The
    // wait for each patch comes before the copy, so the earlier web folder holds the finished
    // patch from release 0 to 1.
    for (size_t k = 0; k < 3; ++k) {
      ExpectShown(programs_.Drop({WriteDatabase(drops_.Child(kVersions[k] + ".dat"), Release(k))}), kSuccessNotice);
      // The patch appears whole, once its generator is done with it.
      if (k > 0) ExpectPatchMade(k);
      if (k == 1) CopyTree(programs_.Child("web"), earlier_.Child("web"));
    }
  }

  // For k = 1 the file is web/20260202/20260101-20260202.dif. k must be at least 1, as release 0
  // has no predecessor.
  void ExpectPatchMade(size_t k) const {
    const std::string patch = "web/" + kVersions[k] + "/" + kVersions[k - 1] + "-" + kVersions[k] + ".dif";
    EXPECT_TRUE(WaitForFile(programs_.Child(patch), kGeneratorPatience)) << patch;
  }

  const ProgramFolder& programs() const { return programs_; }
  std::string Web() const { return programs_.Child("web"); }
  std::string EarlierWeb() const { return earlier_.Child("web"); }
  // Only k from 0 to 2 has an archive here.
  std::string Archive(size_t k) const { return programs_.Child("dat/" + kVersions[k] + ".dat"); }
  const std::string& publicKey() const { return publicKey_; }
  const ranvik::SecretKey& secretKey() const { return secretKey_; }

 private:
  TempFolder drops_;
  TempFolder earlier_;
  ProgramFolder programs_;
  std::string publicKey_;
  ranvik::SecretKey secretKey_;
};

// A web folder as the server serves it: a copy of one of the publisher's.
class ServedCopy {
 public:
  // The whole suite shares one publication, so tests change files in a copy like this one and
  // leave the publisher's folder alone.
  explicit ServedCopy(const std::string& web) { CopyTree(web, Path()); }
  std::string Path() const { return folder_.Child("web"); }
  std::string Child(const std::string& name) const { return Path() + "/" + name; }
  std::string Read(const std::string& name) const { return ReadFile(Child(name)); }
  void Write(const std::string& name, const std::string& bytes) const { WriteFile(Child(name), bytes); }

 private:
  TempFolder folder_;
};

// A client's folder with one database in it, and the update it runs.
class Client {
 public:
  explicit Client(const std::string& database) : db_(folder_.Child("client.dat")) {
    WriteFile(db_, database);
    before_ = database;
  }
  // Each call makes a fresh updater, so options set through configure do not carry over to the
  // next call on the same client. configure runs after the settings made here and can override
  // them. With no retries, a single failed request decides the result.
  int32_t Update(const std::string& baseUrl, const std::vector<std::string>& keys,
                 const std::function<void(ranvik_updater*)>& configure = nullptr) {
    ranvik_updater* updater = ranvik_updater_new();
    EXPECT_EQ(ranvik_updater_set_timeouts(updater, 2000, 1), RANVIK_OK);
    EXPECT_EQ(ranvik_updater_set_retries(updater, 0), RANVIK_OK);
    // Holds pointers into the strings of keys, which outlive the call. An empty list passes a
    // count of 0, which means an update without keys.
    std::vector<const char*> texts;
    for (const std::string& key : keys) texts.push_back(key.c_str());
    EXPECT_EQ(ranvik_updater_set_public_keys(updater, texts.data(), static_cast<uint32_t>(texts.size())), RANVIK_OK);
    if (configure) configure(updater);
    const int32_t error = ranvik_update(updater, db_.c_str(), baseUrl.c_str());
    // Copied into a string before the updater that gave it is freed.
    message_ = ranvik_updater_message(updater);
    ranvik_updater_free(updater);
    return error;
  }
  const std::string& db() const { return db_; }
  // Compares with the bytes given at construction, not with those before the latest Update, so it
  // is false once an update has gone through.
  bool Unchanged() const { return ReadFile(db_) == before_; }
  std::string Database() const { return ReadFile(db_); }
  std::vector<std::string> Entries() const { return ListFolder(folder_.path()); }
  const std::string& message() const { return message_; }

 private:
  // Declared before db_ because the constructor builds the path in db_ from this folder.
  TempFolder folder_;
  std::string db_;
  std::string before_;
  std::string message_;
};

// Making the publication runs the tool and three drops, so it is done once for all tests of the
// suite. Tests must treat it as read-only, since they would otherwise depend on the order they run
// in.
class SignedUpdateTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    publication_ = new SignedPublication();
    EXPECT_TRUE(ranvik::GenerateSecretKey(&attacker_).ok());
  }
  static void TearDownTestSuite() {
    delete publication_;
    publication_ = nullptr;
  }
  static SignedPublication* publication_;
  // A second key pair, which signed nothing that the publisher dropped.
  static ranvik::SecretKey attacker_;
};

SignedPublication* SignedUpdateTest::publication_ = nullptr;
ranvik::SecretKey SignedUpdateTest::attacker_;

// Replaces the manifest's line of `version` by one whose digests and full
// copy are those of `database`, served as that release's full copy.
void ForgeRelease(const ServedCopy& web, const std::string& version, const std::string& database) {
  // The header is written back as it was read, and manifest.txt.sig is left alone, so the old
  // signature no longer fits the new text unless the caller signs again. A failed ASSERT leaves
  // this helper only; the calling test goes on.
  std::vector<ranvik::ManifestEntry> entries;
  ranvik::ManifestHeader header;
  ASSERT_TRUE(ranvik::DecodeManifest(web.Read("manifest.txt"), &entries, &header).ok());
  for (ranvik::ManifestEntry& entry : entries) {
    // Versions are compared as decimal text. A version that the manifest does not list changes no
    // entry.
    if (std::to_string(entry.version) != version) continue;
    // Any digests will do: the signature is what has to hold.
    entry.sha256 = std::string(64, 'a');
    entry.recordsSha256 = std::string(64, 'b');
    entry.size = static_cast<uint32_t>(database.size());
  }
  web.Write("manifest.txt", ranvik::EncodeManifest(entries, header));
  // These bytes are no LZMA stream and need not be one: the update is expected to stop at the
  // signature.
  web.Write("full/" + version + ".dat.lzma", "forged");
}

// One client starts at release 1 and another at release 0, and both are served release 2. The lock
// file stays behind after an update, so a third name in the folder would be a leftover temporary
// file.
TEST_F(SignedUpdateTest, ThePublishersOwnPublicationGoesThroughAndTheStandardToolVerifiesIt) {
  const SignedPublication& publication = *publication_;
  FaultServer server(publication.Web());
  Client client(ReadFile(publication.Archive(1)));
  ASSERT_EQ(client.Update(server.BaseUrl(), {publication.publicKey()}), RANVIK_OK) << client.message();
  EXPECT_EQ(client.Database(), ReadFile(publication.Archive(2)));
  EXPECT_EQ(client.Entries(), (std::vector<std::string>{"client.dat", "client.dat.lock"}));
  // versions.txt, which no one signs, is not read by a client with a key.
  EXPECT_EQ(server.RequestCount("/versions.txt"), 0);

  // The key as its file, as ranvik update --key takes it.
  Client fromFile(ReadFile(publication.Archive(0)));
  // Here the key is the whole text of release.pub, its comment line included, where the first
  // client gave the bare key line.
  EXPECT_EQ(fromFile.Update(server.BaseUrl(), {ReadFile(publication.programs().Child("release.pub"))}), RANVIK_OK)
      << fromFile.message();

#ifndef _WIN32
  const char* const signify = "/usr/bin/signify-openbsd";
  // The skip ends the test here, after the client checks have run, and the test is then reported
  // as skipped.
  if (!std::filesystem::exists(signify)) GTEST_SKIP() << "signify-openbsd is not installed (tools/setup.sh test)";
  // No signature file is named, so signify takes the message's name with .sig added, which is the
  // file the drop wrote beside the manifest.
  const ProgramOutcome verified =
      RunProgram(signify, {"-V", "-p", publication.programs().Child("release.pub"), "-m",
                           publication.programs().Child("web/manifest.txt")});
  EXPECT_EQ(verified.exitStatus, 0) << verified.standardError;
  EXPECT_EQ(verified.standardOutput, "Signature Verified\n");
#endif
}

// Each row starts from one of the publisher's folders, changes a copy of it and names the exact
// error expected, so that a refusal for some other reason does not pass.
TEST_F(SignedUpdateTest, EveryAttackLeavesTheDatabaseAsItWas) {
  const SignedPublication& publication = *publication_;
  // Release 3 serves twice: its size goes into the forged manifest, and it is the database of the
  // client that is ahead of the publication.
  const std::string forgedDatabase = BuildBytes(Release(3));
  const struct {
    const char* name;
    std::string web;  // the publisher's folder the attacker starts from
    size_t held;      // the client's release; 3 is one the publisher never published
    std::function<void(const ServedCopy&)> attack;
    int32_t error;
    uint32_t maxAgeDays;
  } cases[] = {
      {"a forged manifest with a forged full copy", publication.Web(), 1,
       [&](const ServedCopy& web) { ForgeRelease(web, kVersions[2], forgedDatabase); }, RANVIK_ERROR_BAD_SIGNATURE, 0},
      {"the valid signature of another manifest", publication.Web(), 1,
       [&](const ServedCopy& web) {
         // The right key signed this, but over the earlier manifest, so the error is a bad
         // signature and not an unknown key.
         web.Write("manifest.txt.sig", ReadFile(publication.EarlierWeb() + "/manifest.txt.sig"));
       },
       RANVIK_ERROR_BAD_SIGNATURE, 0},
      {"no signature", publication.Web(), 1,
       [](const ServedCopy& web) { std::filesystem::remove(std::filesystem::u8path(web.Child("manifest.txt.sig"))); },
       RANVIK_ERROR_UNSIGNED, 0},
      {"a signature that is no signature file", publication.Web(), 1,
       [](const ServedCopy& web) { web.Write("manifest.txt.sig", "untrusted comment: x\nnot base64\n"); },
       RANVIK_ERROR_UNSIGNED, 0},
      {"a forged manifest signed by a key of the attacker's", publication.Web(), 1,
       [&](const ServedCopy& web) {
         // The manifest is changed first and signed after, since the signature covers its final
         // bytes. It is a good signature by a key the client was not given, which sets this case
         // apart from the first.
         ForgeRelease(web, kVersions[2], forgedDatabase);
         web.Write("manifest.txt.sig", SignatureFileBy(attacker_, web.Read("manifest.txt")));
       },
       RANVIK_ERROR_UNKNOWN_KEY, 0},
      {"an older signed publication replayed", publication.EarlierWeb(), 2, nullptr, RANVIK_ERROR_OLDER_RELEASE, 0},
      {"a signed target older than the database", publication.Web(), 3, nullptr, RANVIK_ERROR_OLDER_RELEASE, 0},
      {"the new signed manifest with an old patch and no full copy", publication.Web(), 1,
       [&](const ServedCopy& web) {
         // The client at release 1 would fetch the patch from 1 to 2 and gets the one from 0 to 1
         // under that name. The signed manifest is untouched, so its signature holds and the fault
         // has to be found in the file itself.
         web.Write(kVersions[2] + "/" + kVersions[1] + "-" + kVersions[2] + ".dif",
                   web.Read(kVersions[1] + "/" + kVersions[0] + "-" + kVersions[1] + ".dif"));
         // Spoils the full copy too, which the client could otherwise fall back on to reach the
         // release.
         web.Write("full/" + kVersions[2] + ".dat.lzma", "gone");
       },
       RANVIK_ERROR_BAD_PUBLICATION, 0},
      {"a manifest signed long ago, under a largest age", publication.Web(), 1,
       [&](const ServedCopy& web) {
         std::vector<ranvik::ManifestEntry> entries;
         ranvik::ManifestHeader header;
         ASSERT_TRUE(ranvik::DecodeManifest(web.Read("manifest.txt"), &entries, &header).ok());
         // 40 days of 86400 seconds put the manifest past the limit of 30 given below. It is
         // signed again with the publisher's key, so that its age alone is wrong.
         header.writtenAt -= 40 * 86400;
         const std::string manifest = ranvik::EncodeManifest(entries, header);
         web.Write("manifest.txt", manifest);
         web.Write("manifest.txt.sig", SignatureFileBy(publication.secretKey(), manifest));
       },
       RANVIK_ERROR_STALE_PUBLICATION, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ServedCopy web(c.web);
    // The two cases without an attack serve the folder as it was published; there the client's own
    // release makes the update a step back.
    if (c.attack) c.attack(web);
    FaultServer server(web.Path());
    // Release 3 has no archive to read, so its bytes come from the build above.
    Client client(c.held < 3 ? ReadFile(publication.Archive(c.held)) : forgedDatabase);
    const int32_t error = client.Update(server.BaseUrl(), {publication.publicKey()}, [&](ranvik_updater* updater) {
      EXPECT_EQ(ranvik_updater_set_max_age(updater, c.maxAgeDays), RANVIK_OK);
    });
    EXPECT_EQ(error, c.error) << ranvik_error_name(error) << ": " << client.message();
    EXPECT_TRUE(client.Unchanged());
    EXPECT_EQ(client.Entries(), (std::vector<std::string>{"client.dat", "client.dat.lock"}));
  }
}

// Runs each of the three faults on the manifest and on its signature, six runs in all. A signature
// that fails to arrive has to count as a network error and not as a publication without one, which
// would be RANVIK_ERROR_UNSIGNED.
TEST_F(SignedUpdateTest, ServersThatStallOrDripAreBoundByTheTimeouts) {
  const SignedPublication& publication = *publication_;
  for (const Fault fault : {Fault::kStall, Fault::kStallMidway, Fault::kCutShort}) {
    for (const char* path : {"/manifest.txt", "/manifest.txt.sig"}) {
      SCOPED_TRACE(std::string(path) + " " + std::to_string(static_cast<int>(fault)));
      // A new server for each run, so that a fault set for one path does not linger into the next.
      FaultServer server(publication.Web());
      server.SetFault(path, fault);
      Client client(ReadFile(publication.Archive(1)));
      EXPECT_EQ(client.Update(server.BaseUrl(), {publication.publicKey()}), RANVIK_ERROR_NETWORK) << client.message();
      EXPECT_TRUE(client.Unchanged());
      EXPECT_EQ(client.Entries(), (std::vector<std::string>{"client.dat", "client.dat.lock"}));
    }
  }
}

TEST_F(SignedUpdateTest, GoingBackAndAStaleManifestOnlyWhenAsked) {
  const SignedPublication& publication = *publication_;
  FaultServer server(publication.EarlierWeb());
  Client back(ReadFile(publication.Archive(2)));
  // Given no key, the client still refuses to go back, so that rule does not depend on signatures.
  EXPECT_EQ(back.Update(server.BaseUrl(), {}), RANVIK_ERROR_OLDER_RELEASE) << back.message();
  EXPECT_TRUE(back.Unchanged());
  // The same client can try again because the refusal left it at release 2. Only this call allows
  // an older release, and it then ends at release 1.
  EXPECT_EQ(back.Update(server.BaseUrl(), {publication.publicKey()},
                        [](ranvik_updater* updater) { ranvik_updater_set_allow_older(updater, 1); }),
            RANVIK_OK)
      << back.message();
  EXPECT_EQ(back.Database(), ReadFile(publication.Archive(1)));
  // Written moments ago: within a day.
  Client recent(ReadFile(publication.Archive(0)));
  // Goes from release 0 to 1, the newest in the earlier folder, and shows that a largest age by
  // itself does not stop a fresh manifest.
  EXPECT_EQ(recent.Update(server.BaseUrl(), {publication.publicKey()},
                          [](ranvik_updater* updater) { ranvik_updater_set_max_age(updater, 1); }),
            RANVIK_OK)
      << recent.message();
}

TEST_F(SignedUpdateTest, KeyRolloverTakesEitherKeyWhileBothAreGiven) {
  const SignedPublication& publication = *publication_;
  ranvik::SecretKey next;
  ASSERT_TRUE(ranvik::GenerateSecretKey(&next).ok());
  const std::string nextKey = ranvik::PublicKeyText(next.publicKey);
  // The same manifest under a signature by the next key, so that the two folders differ in the
  // signer alone.
  const ServedCopy resigned(publication.Web());
  resigned.Write("manifest.txt.sig", SignatureFileBy(next, resigned.Read("manifest.txt")));
  // One matching key among those given is enough. The last row is a client that was given only the
  // next key while the publisher still signs with the first, and it is refused.
  const struct {
    std::string web;
    std::vector<std::string> keys;
    int32_t error;
  } cases[] = {
      {publication.Web(), {publication.publicKey(), nextKey}, RANVIK_OK},
      {resigned.Path(), {publication.publicKey(), nextKey}, RANVIK_OK},
      {resigned.Path(), {nextKey}, RANVIK_OK},
      {publication.Web(), {nextKey}, RANVIK_ERROR_UNKNOWN_KEY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.web + " with " + std::to_string(c.keys.size()) + " keys");
    FaultServer server(c.web);
    Client client(ReadFile(publication.Archive(1)));
    EXPECT_EQ(client.Update(server.BaseUrl(), c.keys), c.error) << client.message();
    // On success the client holds release 2; on refusal it must still hold release 1.
    EXPECT_EQ(client.Database(), ReadFile(publication.Archive(c.error == RANVIK_OK ? 2 : 1)));
  }
}

// The three runs share one client, and their order matters: the forged publication has to leave it
// at release 1 so that the good one can then take it to release 2.
TEST_F(SignedUpdateTest, RanvikUpdateTakesKeysAsTextOrFileAndRefusesTheForgedPublication) {
  const SignedPublication& publication = *publication_;
  const ServedCopy forged(publication.Web());
  ForgeRelease(forged, kVersions[2], BuildBytes(Release(3)));
  FaultServer good(publication.Web());
  FaultServer bad(forged.Path());
  const std::string keyFile = publication.programs().Child("release.pub");
  Client client(ReadFile(publication.Archive(1)));
  ProgramOutcome outcome = RunProgram(ranvik_PATH, {"update", client.db(), bad.BaseUrl(), "--key", keyFile});
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_NE(outcome.standardError.find("does not hold"), std::string::npos) << outcome.standardError;
  EXPECT_TRUE(client.Unchanged());
  // The first key signed nothing here, so the update has to go on to the second.
  outcome = RunProgram(ranvik_PATH, {"update", client.db(), good.BaseUrl(), "--key",
                                     ranvik::PublicKeyText(attacker_.publicKey), "--key", publication.publicKey()});
  EXPECT_EQ(outcome.exitStatus, 0) << outcome.standardError;
  EXPECT_EQ(client.Database(), ReadFile(publication.Archive(2)));
  // A key that cannot be read ends with status 2, apart from the 1 of an update that was refused.
  outcome = RunProgram(ranvik_PATH, {"update", client.db(), good.BaseUrl(), "--key", "not a key"});
  EXPECT_EQ(outcome.exitStatus, 2) << outcome.standardError;
}

TEST(KeyGenerateTest, WritesAKeyOnlyItsOwnerReadsAndReplacesItOnlyWhenForced) {
  TempFolder folder;
  const ProgramOutcome made = RunProgram(ranvik_PATH, {"key", "generate", folder.path()});
  ASSERT_EQ(made.exitStatus, 0) << made.standardError;
  const std::string secret = ReadFile(folder.Child("release.sec"));
  const std::string publicFile = ReadFile(folder.Child("release.pub"));
  // The printed line is the public key file's key line.
  EXPECT_EQ(publicFile.substr(publicFile.find('\n') + 1), made.standardOutput);
  ranvik::SecretKey key;
  ASSERT_TRUE(ranvik::DecodeSecretKeyFile(secret, &key).ok());
  // The secret key file carries the public half as well, and it must match the line that was
  // printed.
  EXPECT_EQ(ranvik::PublicKeyText(key.publicKey) + "\n", made.standardOutput);
#ifndef _WIN32
  const auto permissions = std::filesystem::status(std::filesystem::u8path(folder.Child("release.sec"))).permissions();
  // Masking with all drops the set-id and sticky bits. The comparison is for equality, so a group
  // or other bit fails it as much as a missing owner bit.
  EXPECT_EQ(permissions & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
#endif
  // A second run must not replace the key, since clients given the first public key would refuse
  // whatever a new one signs.
  const ProgramOutcome refused = RunProgram(ranvik_PATH, {"key", "generate", folder.path()});
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_NE(refused.standardError.find("exists already"), std::string::npos) << refused.standardError;
  EXPECT_EQ(ReadFile(folder.Child("release.sec")), secret);
  const ProgramOutcome forced = RunProgram(ranvik_PATH, {"key", "generate", folder.path(), "-f"});
  EXPECT_EQ(forced.exitStatus, 0) << forced.standardError;
  EXPECT_NE(ReadFile(folder.Child("release.sec")), secret);
  // Two names and no more: neither the refused nor the forced run leaves a temporary file.
  EXPECT_EQ(ListFolder(folder.path()), (std::vector<std::string>{"release.pub", "release.sec"}));
}

}  // namespace
}  // namespace ranvik_test
