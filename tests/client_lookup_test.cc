// Lookups through the client library's C interface: opening databases and
// the errors of the files that are none, records by address, by dotted text
// and by number, and handles that live side by side.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/utf.h"
#include "ranvik/client.h"
#include "tests/support/database_files.h"
#include "tests/support/refused_databases.h"
#include "tests/support/temp_folder.h"

namespace ranvik_test {
namespace {

// A handle for the test's lifetime.
struct Db {
  Db() : handle(ranvik_db_new()) {}
  // The destructor also runs when a failed ASSERT returns early from a test, so no path needs a
  // free of its own.
  ~Db() { ranvik_db_free(handle); }
  ranvik_db* handle;
};

// gtest makes a new fixture object for each TEST_F, so every test has its own folder and its own
// copy of the release, and may add files beside it without touching another test's.
class ClientLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 40 records, numbered from 1 to 40 in the C interface. The date becomes the version that the
    // tests expect: 2026 * 10000 + 12 * 100 + 20 = 20261220.
    records_ = SampleRelease(40, 2026, 12, 20);
    path_ = WriteDatabase(folder_.Child("release.dat"), records_);
  }

  TempFolder folder_;
  std::vector<BuildRecord> records_;
  std::string path_;
};

// Compares the texts by content. The EXPECT forms let one call report every field that differs;
// callers put a SCOPED_TRACE around it where they loop, to tell which record failed.
void ExpectRecord(const ranvik_record& got, const BuildRecord& expected) {
  EXPECT_EQ(got.start_ip, expected.startIP);
  EXPECT_EQ(got.end_ip, expected.endIP);
  EXPECT_EQ(std::string(got.country), expected.country);
  EXPECT_EQ(std::string(got.area), expected.area);
}

std::string Dotted(uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

TEST_F(ClientLookupTest, FindsRecordsByAddressTextAndNumber) {
  Db db;
  ASSERT_EQ(ranvik_db_open(db.handle, path_.c_str()), RANVIK_OK) << ranvik_db_message(db.handle);
  EXPECT_STREQ(ranvik_db_message(db.handle), "");
  EXPECT_EQ(ranvik_db_record_count(db.handle), records_.size());
  EXPECT_EQ(ranvik_db_version(db.handle), 20261220u);
  for (size_t k = 0; k < records_.size(); ++k) {
    SCOPED_TRACE(k);
    ranvik_record record;
    // Records are numbered from 1, the vector from 0, hence k + 1. ASSERT rather than EXPECT,
    // because record starts uninitialised and must not be compared after a call that failed.
    ASSERT_EQ(ranvik_db_record(db.handle, static_cast<uint32_t>(k + 1), &record), RANVIK_OK);
    ExpectRecord(record, records_[k]);
    // Both ends belong to the range, so these two addresses are where a search that is off by one
    // would give the neighbouring record.
    for (uint32_t address : {records_[k].startIP, records_[k].endIP}) {
      ASSERT_EQ(ranvik_db_lookup(db.handle, address, &record), RANVIK_OK);
      ExpectRecord(record, records_[k]);
      ASSERT_EQ(ranvik_db_lookup_text(db.handle, Dotted(address).c_str(), &record), RANVIK_OK);
      ExpectRecord(record, records_[k]);
    }
  }
}

TEST_F(ClientLookupTest, RefusesRecordNumbersAndAddressTextsOutOfForm) {
  Db db;
  ASSERT_EQ(ranvik_db_open(db.handle, path_.c_str()), RANVIK_OK);
  ranvik_record record;
  // 0 and 41 lie just outside the valid numbers 1 to 40 on either side.
  EXPECT_EQ(ranvik_db_record(db.handle, 0, &record), RANVIK_ERROR_NOT_FOUND);
  EXPECT_EQ(ranvik_db_record(db.handle, 41, &record), RANVIK_ERROR_NOT_FOUND);
  // In turn: too few parts, a part above 255, a trailing space, letters, nothing, an empty part
  // and too many parts. All are errors of the argument, not addresses that were not found.
  for (const char* text : {"1.2.3", "256.1.1.1", "1.2.3.4 ", "a.b.c.d", "", "1..2.3", "1.2.3.4.5"}) {
    EXPECT_EQ(ranvik_db_lookup_text(db.handle, text, &record), RANVIK_ERROR_INVALID_ARGUMENT) << text;
  }
  EXPECT_EQ(ranvik_db_lookup_text(db.handle, nullptr, &record), RANVIK_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(ranvik_db_lookup(db.handle, 1, nullptr), RANVIK_ERROR_INVALID_ARGUMENT);
  // The lookups only read the handle: its message stays that of the open.
  EXPECT_STREQ(ranvik_db_message(db.handle), "");
}

TEST_F(ClientLookupTest, OpenTellsWhyAFileIsNoDatabase) {
  const std::string bytes = ReadFile(path_);
  std::string badIndex = bytes;
  // The length of the index is the last offset (at byte 4) less the first (at byte 0), a multiple
  // of 7 in a valid file. One more leaves a remainder of 1.
  SetLE32(&badIndex, 4, GetLE32(bytes, 4) + 1);
  // Exactly the header and nothing after it: the longest file that is still too short.
  WriteFile(folder_.Child("short.dat"), bytes.substr(0, 8));
  WriteFile(folder_.Child("bad-index.dat"), badIndex);
  ASSERT_TRUE(platform::CreateFolder(platform::Utf16FromUtf8(folder_.Child("folder.dat"))).ok());
  struct Case {
    std::string path;
    int32_t error;
    std::string message;
  };
  std::vector<Case> cases = {
      {folder_.Child("short.dat"), RANVIK_ERROR_NOT_A_DATABASE,
       folder_.Child("short.dat") + ": not a database: its 8 bytes do not go beyond the 8-byte header"},
      {folder_.Child("bad-index.dat"), RANVIK_ERROR_NOT_A_DATABASE,
       folder_.Child("bad-index.dat") + ": not a database: its index length (the last index offset " +
           std::to_string(GetLE32(badIndex, 4)) + " less the first " + std::to_string(GetLE32(badIndex, 0)) +
           ", modulo 2^32) is not a multiple of 7"},
      {"", RANVIK_ERROR_INVALID_ARGUMENT, "no database path"},
  };
  for (const RefusedDatabase& refused : RefusedDatabases(folder_)) {
    // These expected messages, like most above, begin with the path; the empty path has none to
    // show.
    cases.push_back({refused.path, refused.clientError, refused.path + ": " + refused.reason});
  }
#ifndef _WIN32  // Windows refuses to open a folder, in its own words
  cases.push_back({folder_.Child("folder.dat"), RANVIK_ERROR_IO,
                   folder_.Child("folder.dat") + ": not a plain file (a folder, a device or a pipe)"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Db db;
    // A good database is opened first, so that the checks below show the failed open dropping it.
    // On a new handle a count of 0 would prove nothing.
    ASSERT_EQ(ranvik_db_open(db.handle, path_.c_str()), RANVIK_OK);
    EXPECT_EQ(ranvik_db_open(db.handle, c.path.c_str()), c.error);
    EXPECT_EQ(std::string(ranvik_db_message(db.handle)), c.message);
    // The database opened before is closed: the handle has none now.
    EXPECT_EQ(ranvik_db_record_count(db.handle), 0u);
    ranvik_record record;
    // A handle without a database makes the call itself invalid, which differs from the "not
    // found" of an open one.
    EXPECT_EQ(ranvik_db_lookup(db.handle, 1, &record), RANVIK_ERROR_INVALID_ARGUMENT);
  }
  // Stands after the loop because GTEST_SKIP returns from the test: the cases that could be made
  // are checked first.
  if (UnreadableFileLeftOut()) GTEST_SKIP() << "permissions do not stop the superuser's reads";
}

// Handles share nothing, and a record's texts outlive the next lookup.
TEST_F(ClientLookupTest, HandlesAreIndependent) {
  // Differs from the fixture's release in length and date, so a mix-up of the two handles shows in
  // the records or the versions.
  const std::vector<BuildRecord> other = SampleRelease(12, 2027, 1, 20);
  const std::string otherPath = WriteDatabase(folder_.Child("other.dat"), other);
  Db first, second;
  ASSERT_EQ(ranvik_db_open(first.handle, path_.c_str()), RANVIK_OK);
  ASSERT_EQ(ranvik_db_open(second.handle, otherPath.c_str()), RANVIK_OK);
  ranvik_record a, b, later;
  ASSERT_EQ(ranvik_db_record(first.handle, 40, &a), RANVIK_OK);
  ASSERT_EQ(ranvik_db_record(second.handle, 12, &b), RANVIK_OK);
  // A second read through the first handle, made before a is compared: if the handle kept one
  // buffer for texts, this call would overwrite those of a.
  ASSERT_EQ(ranvik_db_record(first.handle, 1, &later), RANVIK_OK);
  ExpectRecord(a, records_[39]);
  ExpectRecord(b, other[11]);
  EXPECT_EQ(ranvik_db_version(first.handle), 20261220u);
  EXPECT_EQ(ranvik_db_version(second.handle), 20270120u);
  // Only b is compared after this, as it came from the handle that stays open. A closed handle can
  // still be asked for its version and gives 0.
  ranvik_db_close(first.handle);
  EXPECT_EQ(ranvik_db_version(first.handle), 0u);
  ExpectRecord(b, other[11]);
}

TEST(ClientInterfaceTest, NullHandlesAndErrorNames) {
  ranvik_record record;
  EXPECT_EQ(ranvik_db_open(nullptr, "x"), RANVIK_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(ranvik_db_lookup(nullptr, 1, &record), RANVIK_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(ranvik_db_record_count(nullptr), 0u);
  EXPECT_STREQ(ranvik_db_message(nullptr), "");
  // These calls return nothing to compare; the test passes here if they do not crash.
  ranvik_db_close(nullptr);
  ranvik_db_free(nullptr);
  ranvik_updater_free(nullptr);
  EXPECT_EQ(ranvik_updater_set_retries(nullptr, 1), RANVIK_ERROR_INVALID_ARGUMENT);

  std::set<std::string> names;
  // The set drops duplicates, so its size reaches RANVIK_ERROR_CANCELLED + 1 only if each code
  // from 0 up has a name of its own. A code added after RANVIK_ERROR_CANCELLED would need this
  // bound and the last check below moved.
  for (int32_t error = RANVIK_OK; error <= RANVIK_ERROR_CANCELLED; ++error) names.insert(ranvik_error_name(error));
  EXPECT_EQ(names.size(), static_cast<size_t>(RANVIK_ERROR_CANCELLED + 1));
  EXPECT_EQ(names.count("unknown"), 0u);
  EXPECT_STREQ(ranvik_error_name(RANVIK_ERROR_NETWORK), "network");
  EXPECT_STREQ(ranvik_error_name(-1), "unknown");
  EXPECT_STREQ(ranvik_error_name(RANVIK_ERROR_CANCELLED + 1), "unknown");
}

TEST(ClientInterfaceTest, UpdaterSettingsAreChecked) {
  ranvik_updater* updater = ranvik_updater_new();
  ASSERT_NE(updater, nullptr);
  EXPECT_EQ(ranvik_updater_set_timeouts(updater, 0, 30), RANVIK_ERROR_INVALID_ARGUMENT);
  EXPECT_STREQ(ranvik_updater_message(updater), "a timeout of 0");
  EXPECT_EQ(ranvik_updater_set_retries(updater, 11), RANVIK_ERROR_INVALID_ARGUMENT);
  EXPECT_STREQ(ranvik_updater_message(updater), "more than 10 retries");
  // A call that succeeds also clears the message left by the refused one before it.
  EXPECT_EQ(ranvik_updater_set_timeouts(updater, 2000, 5), RANVIK_OK);
  EXPECT_STREQ(ranvik_updater_message(updater), "");
  ranvik_update_report report;
  // Fills the report with non-zero bytes, so that the zero count below must have been written by
  // the call, even though no update has run yet.
  std::memset(&report, 0xFF, sizeof report);
  EXPECT_EQ(ranvik_updater_report(updater, &report), RANVIK_OK);
  EXPECT_EQ(report.route, RANVIK_ROUTE_NONE);
  EXPECT_EQ(report.bytes_downloaded, 0u);
  ranvik_updater_free(updater);
}

}  // namespace
}  // namespace ranvik_test
