// SHA-256 from the system's library: the published test vectors, fed whole
// and in pieces, and the digest of a file read piece by piece.
#include "platform/digest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/database_files.h"
#include "tests/support/temp_folder.h"

namespace ranvik_test {
namespace {

struct Vector {
  std::string message;
  const char* digest;
};

// From FIPS 180-2, appendix B, and the digest of no bytes at all.
const Vector kVectors[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

// Feeds the message in pieces of `piece` bytes.
std::string DigestInPieces(platform::Sha256* digest, const std::string& message, size_t piece) {
  EXPECT_TRUE(digest->Init().ok());
  for (size_t at = 0; at < message.size(); at += piece) {
    EXPECT_TRUE(digest->Update(message.data() + at, std::min(piece, message.size() - at)).ok());
  }
  std::string hex;
  EXPECT_TRUE(digest->Final(&hex).ok());
  return hex;
}

TEST(DigestTest, GivesThePublishedDigestsWholeAndInPieces) {
  // One object for every digest: Init after Final starts afresh.
  platform::Sha256 digest;
  for (const Vector& v : kVectors) {
    for (const size_t piece : {v.message.size() + 1, size_t{1}, size_t{63}, size_t{65536}}) {
      EXPECT_EQ(DigestInPieces(&digest, v.message, piece), v.digest) << v.message.size() << " in " << piece;
    }
  }
  // Init drops an unfinished digest.
  ASSERT_TRUE(digest.Init().ok());
  ASSERT_TRUE(digest.Update("stale", 5).ok());
  EXPECT_EQ(DigestInPieces(&digest, "abc", 3), kVectors[1].digest);
  for (const Vector& v : kVectors) {
    std::string hex;
    ASSERT_TRUE(platform::Sha256OfBytes(v.message, &hex).ok());
    EXPECT_EQ(hex, v.digest) << v.message.size();
  }
}

TEST(DigestTest, DigestsAWholeFile) {
  TempFolder folder("ranvik digest \xE6\x8F\x90\xE7\xA4\xBA");  // blanks and Chinese in the path
  for (const Vector& v : kVectors) {
    WriteFile(folder.Child("file"), v.message);
    std::string hex;
    ASSERT_TRUE(platform::Sha256OfFile(Wide(folder.Child("file")), &hex).ok());
    EXPECT_EQ(hex, v.digest);
  }
  std::string hex = "untouched";
  const ranvik::Status missing = platform::Sha256OfFile(Wide(folder.Child("missing")), &hex);
  EXPECT_TRUE(missing.IsNotFound()) << missing.message();
  EXPECT_EQ(missing.message().find(folder.Child("missing") + ": "), 0u) << missing.message();
  EXPECT_EQ(hex, "untouched");
  const ranvik::Status notAFile = platform::Sha256OfFile(Wide(folder.path()), &hex);
  EXPECT_TRUE(notAFile.IsIOError()) << notAFile.message();
}

}  // namespace
}  // namespace ranvik_test
