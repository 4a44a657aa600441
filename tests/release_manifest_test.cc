// The release manifest: its text as clients read it, and the lines that the
// reader refuses.
#include "format/release_manifest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ranvik {

// Found by the lookup of the standard algorithms, so not in the unnamed namespace.
bool operator==(const ManifestEntry& a, const ManifestEntry& b) {
  // Compares all seven fields that a release line carries. A field added to ManifestEntry must be
  // added here too, or the round trip below would not notice its loss.
  return a.version == b.version && a.records == b.records && a.size == b.size && a.sha256 == b.sha256 &&
         a.recordsSha256 == b.recordsSha256 && a.fullPath == b.fullPath && a.fullSize == b.fullSize;
}

namespace {

// Lowercase letters from a to f, so that 64 of them form a valid digest. Each entry below has two
// different digests, which makes a swap of SHA256 and RECORDS_SHA256 show.
const std::string kDigestA(64, 'a');
const std::string kDigest09 = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

const std::string kDigestB(64, 'b');
// The entries sit at the edges of the ranges: version 0 without a full copy, a full size of
// 4294967296 that no longer fits in 32 bits, and the highest values of every number but the record
// count. Versions must rise as unsigned numbers, so 4294967295 comes last although it is written
// as -1.
const std::vector<ManifestEntry> kEntries = {
    {0, 1, 9, kDigestA, kDigestB, "", 0},
    {20261220, 412345, 16777215, kDigest09, kDigestA, "full/20261220.dat.lzma", 4294967296},
    {4294967295, 2, 4294967295, kDigestA, kDigest09, "full/-1.dat.lzma", 18446744073709551615u},
};

const char kHead[] =
    "# ranvik release manifest 2\n"
    "# VERSION RECORDS SIZE SHA256 RECORDS_SHA256 FULL_PATH FULL_SIZE\n";


// A release line of the second entry with one field replaced.
std::string LineWith(size_t field, const std::string& value) {
  // Indexes follow the column order, 0 for VERSION to 6 for FULL_SIZE. A value may hold spaces of
  // its own and so add fields to the line.
  std::string fields[] = {"20261220", "412345", "16777215", kDigest09, kDigestB, "full/20261220.dat.lzma", "300"};
  fields[field] = value;
  std::string line = fields[0];
  for (size_t k = 1; k < 7; ++k) line += " " + fields[k];
  return line;
}

TEST(ReleaseManifestTest, EncodesOneReleaseALineOldestFirst) {
  const std::string text = EncodeManifest(kEntries);
  // An entry without a full copy gets a dash for both path and size. The highest version appears
  // as -1 in the first column and in the file name alike.
  EXPECT_EQ(text, std::string(kHead) + "0 1 9 " + kDigestA + " " + kDigestB + " - -\n" +
                      "20261220 412345 16777215 " + kDigest09 + " " + kDigestA + " full/20261220.dat.lzma 4294967296\n" +
                      "-1 2 4294967295 " + kDigestA + " " + kDigest09 + " full/-1.dat.lzma 18446744073709551615\n");
  std::vector<ManifestEntry> decoded;
  ASSERT_TRUE(DecodeManifest(text, &decoded).ok());
  EXPECT_EQ(decoded, kEntries);
  // The vector still holds the three entries from above, so this also shows that decoding replaces
  // the old content.
  ASSERT_TRUE(DecodeManifest(EncodeManifest({}), &decoded).ok());
  EXPECT_TRUE(decoded.empty());
  EXPECT_EQ(FullCopyPath(20261220), "full/20261220.dat.lzma");
}

TEST(ReleaseManifestTest, SkipsCommentsAndFieldsAfterTheSeventh) {
  // The replaced last field brings four more words, which must be ignored while 300 is still read
  // as the size. The second release ends in a space, which only starts an eighth, empty field.
  const std::string text = "# ranvik release manifest 2\n# a note\n" + LineWith(6, "300 later fields 1 2") + "\n" +
                           "#\n20261221 1 9 " + kDigestA + " " + kDigestA + " full/20261221.dat.lzma 5 \n";
  std::vector<ManifestEntry> decoded;
  const Status status = DecodeManifest(text, &decoded);
  ASSERT_TRUE(status.ok()) << status.message();
  ASSERT_EQ(decoded.size(), 2u);
  EXPECT_EQ(decoded[0].fullSize, 300u);
  EXPECT_EQ(decoded[1].version, 20261221u);
  EXPECT_EQ(decoded[1].fullPath, "full/20261221.dat.lzma");
}

TEST(ReleaseManifestTest, RefusesMalformedText) {
  // Puts back the value that is already there, so this is the unchanged line, valid on its own;
  // the cases below break it in one place.
  const std::string good = LineWith(0, "20261220");
  // Numbers have a single spelling: no plus sign, no leading zero, and a version above 2^31 only
  // in its signed form, so 3000000101 is refused. SIZE stops at 32 bits while FULL_SIZE may go to
  // 64. Fields are split at single spaces, so a doubled space makes RECORDS empty and the CR of a
  // CR LF ends up in FULL_SIZE. The path must be the one that belongs to the line's version, and a
  // dash is valid only for path and size together.
  const struct {
    const char* name;
    std::string text;
    const char* problem;  // the start of the reason
  } cases[] = {
      {"nothing", "", "line 1: missing"},
      {"the earlier format", "# ranvik release manifest 1\n", "line 1: a manifest of format 1, not of format 2"},
      {"a later format", "# ranvik release manifest 3\n", "line 1: a manifest of format 3, not of format 2"},
      {"another first line", "# release manifest\n", "line 1: not"},
      {"a first line without its line end", "# ranvik release manifest 2", "line 1: no line end"},
      {"a release without its line end", "# ranvik release manifest 2\n" + good, "line 2: no line end"},
      {"a release before the first line", good + "\n", "line 1: not"},
      {"an empty line", std::string(kHead) + "\n", "line 3: fewer than seven fields"},
      {"five fields", std::string(kHead) + good.substr(0, good.rfind(' ')) + "\n", "line 3: fewer"},
      {"two spaces between fields", std::string(kHead) + LineWith(1, " 412345") + "\n", "line 3: RECORDS is empty"},
      {"a line ending in CR LF", std::string(kHead) + good + "\r\n", "line 3: FULL_SIZE is not"},
      {"a sign", std::string(kHead) + LineWith(1, "+412345") + "\n", "line 3: RECORDS is not"},
      {"a leading zero", std::string(kHead) + LineWith(2, "016777215") + "\n", "line 3: SIZE is not"},
      {"a letter", std::string(kHead) + LineWith(6, "30O") + "\n", "line 3: FULL_SIZE is not"},
      {"no records", std::string(kHead) + LineWith(1, "0") + "\n", "line 3: RECORDS is not"},
      {"a version written unsigned above 2^31", std::string(kHead) + LineWith(0, "3000000101") + "\n",
       "line 3: VERSION is not"},
      {"a version beyond 32 bits", std::string(kHead) + LineWith(0, "4294967296") + "\n", "line 3: VERSION is not"},
      {"a size beyond 32 bits", std::string(kHead) + LineWith(2, "4294967296") + "\n", "line 3: SIZE is not"},
      {"a full size beyond 64 bits", std::string(kHead) + LineWith(6, "18446744073709551616") + "\n",
       "line 3: FULL_SIZE is not"},
      {"an uppercase digest", std::string(kHead) + LineWith(3, std::string(64, 'A')) + "\n", "line 3: SHA256"},
      {"a short digest", std::string(kHead) + LineWith(3, std::string(63, 'a')) + "\n", "line 3: SHA256"},
      {"a short records digest", std::string(kHead) + LineWith(4, std::string(63, 'a')) + "\n",
       "line 3: RECORDS_SHA256"},
      {"the full copy of another version", std::string(kHead) + LineWith(5, "full/20261221.dat.lzma") + "\n",
       "line 3: FULL_PATH"},
      {"a full copy outside web", std::string(kHead) + LineWith(5, "../dat/20261220.dat") + "\n",
       "line 3: FULL_PATH"},
      {"a size without a full copy", std::string(kHead) + LineWith(5, "-") + "\n", "line 3: FULL_SIZE is not -"},
      {"no size of a full copy", std::string(kHead) + LineWith(6, "-") + "\n", "line 3: FULL_SIZE is not"},
      {"the same version twice", std::string(kHead) + good + "\n" + good + "\n", "line 4: VERSION is not above"},
      {"an older version after a newer", std::string(kHead) + good + "\n0 1 9 " + kDigestA + " " + kDigestA + " - -\n",
       "line 4: VERSION is not above"},
  };
  for (const auto& c : cases) {
    std::vector<ManifestEntry> decoded;
    const Status status = DecodeManifest(c.text, &decoded);
    EXPECT_TRUE(status.IsCorruption()) << c.name;
    // Position 0 means that the reason starts with the expected line and column; the rest of its
    // wording is left open.
    EXPECT_EQ(status.message().find(c.problem), 0u) << c.name << ": " << status.message();
  }
}

}  // namespace
}  // namespace ranvik
