// The release journal's text: what a run records comes back whole, lines
// exactly as the list held them, and anything else is refused as damage.
#include "publisher/release_journal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ranvik_test {
namespace {

// Encodes journals and decodes them again to show that nothing is lost, then hands the decoder
// texts with damage and expects each to be refused as corruption. The digest is shared by both
// tests: 64 lowercase hex digits, the form that the archive line requires.
const char kDigest[] = "3a7bd3e2360a3d29eea436fcfb7e44c735d117c42d1c1835420b6b9942dd4f1b";

TEST(ReleaseJournalTest, KeepsTheVersionAndEveryListedLineAsRead) {
  // The listed lines include an empty one, one with a leading space and a trailing tab, and one
  // outside ASCII, since a decoder that trims or skips lines would change the list.
  const ranvik::ReleaseJournal journals[] = {
      {20261220, 0, kDigest, {}},
      {20261220, 123456, kDigest, {u"20261120", u" 20261020 x\t", u"", u"\u63D0\u793A"}},
      {3000000101u, 1, kDigest, {u"-1294967195"}},  // above 2^31: printed as its signed pattern
  };
  for (const ranvik::ReleaseJournal& journal : journals) {
    // Filled with stale values on purpose: the first journal lists nothing, so a decoder that
    // appended to the list instead of replacing it would leave "stale" behind and fail.
    ranvik::ReleaseJournal decoded{0, 7, "stale", {u"stale"}};
    const ranvik::Status status = ranvik::DecodeReleaseJournal(ranvik::EncodeReleaseJournal(journal), &decoded);
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_EQ(decoded.version, journal.version);
    EXPECT_EQ(decoded.archiveSize, journal.archiveSize);
    EXPECT_EQ(decoded.archiveSha256, journal.archiveSha256);
    EXPECT_EQ(decoded.listed, journal.listed);
    // The list rebuilt from the journal must also give back the same lines, empty one included.
    const ranvik::SplitList list = ranvik::ListedLines(decoded);
    EXPECT_EQ(ranvik::LinesOf(list), journal.listed);
  }
  // Pins the bytes themselves, which a round trip cannot: if encoder and decoder changed together,
  // the loop above would still pass, but journals already on disk would no longer be read.
  EXPECT_EQ(ranvik::EncodeReleaseJournal({20261220, 42, kDigest, {u"20261120"}}),
            "ranvik release journal\nversion 20261220\narchive 42 " + std::string(kDigest) + "\nlisted 20261120\n");
}

TEST(ReleaseJournalTest, RefusesWhatItDidNotWrite) {
  const std::string archive = "archive 42 " + std::string(kDigest) + "\n";
  // The archive line is held to one spelling: dropping the digest's first character leaves 63
  // digits, 042 has a leading zero, and 64 capital A's are hex but not lowercase. A bare "listed"
  // without the space after it is refused, although "listed " with nothing behind it stands for an
  // empty line.
  const std::string damaged[] = {
      "",
      "ranvik release journal\n",
      // Without the archive's size and digest nothing ties the journal to an archive.
      "ranvik release journal\nversion 20261220\n",
      "ranvik release journal\nversion 20261220\nlisted 20261120\n",
      "ranvik release journal\nversion 20261220\narchive 42\n",
      "ranvik release journal\nversion 20261220\narchive 42 " + std::string(kDigest).substr(1) + "\n",
      "ranvik release journal\nversion 20261220\narchive 042 " + std::string(kDigest) + "\n",
      "ranvik release journal\nversion 20261220\narchive -1 " + std::string(kDigest) + "\n",
      "ranvik release journal\nversion 20261220\narchive 42 " + std::string(64, 'A') + "\n",
      "ranvik release journal\nversion 20261220",                    // cut short
      "ranvik release journal\nversion 20261220\nlisted 20261120",  // cut inside a line
      "ranvik release journal\r\nversion 20261220\r\n",
      "release journal\nversion 20261220\n",
      "ranvik release journal\nversion 2026122x\n",
      "ranvik release journal\nversion 2147483648\n",
      "ranvik release journal\nversion -\n",
      "ranvik release journal\nversion 20261220\n" + archive + "listed\n",
      "ranvik release journal\nversion 20261220\n" + archive + "version 20261220\n",
  };
  for (const std::string& bytes : damaged) {
    ranvik::ReleaseJournal journal;
    const ranvik::Status status = ranvik::DecodeReleaseJournal(bytes, &journal);
    // Asks for corruption and not just for any failure, so that damage stays distinct from other
    // kinds of error.
    EXPECT_TRUE(status.IsCorruption()) << bytes << ": " << status.message();
  }
}

}  // namespace
}  // namespace ranvik_test
