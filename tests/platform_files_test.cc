// The file operations of the platform layer: writes and copies appear whole
// or not at all and never leave a temporary file behind, failures name their
// file and the system's reason, and a file image lives as long as its object.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/utf.h"
#include "tests/support/database_files.h"
#include "tests/support/temp_folder.h"

namespace ranvik_test {
namespace {

using ranvik::Status;

class PlatformFilesTest : public ::testing::Test {
 protected:
  std::u16string At(const std::string& name) const { return Wide(folder_.Child(name)); }
  TempFolder folder_{"ranvik files \xE6\x8F\x90\xE7\xA4\xBA"};  // blanks and Chinese in the path
};

// A failure that names `path` and gives a reason of the system after it.
void ExpectFailureOf(const Status& status, const std::string& path, const char* operation) {
  EXPECT_FALSE(status.ok()) << operation;
  EXPECT_EQ(status.message().rfind(path + ": ", 0), 0u) << operation << ": " << status.message();
  EXPECT_GT(status.message().size(), path.size() + 2) << operation << ": " << status.message();
}

TEST_F(PlatformFilesTest, AtomicWriteReplacesWholeAndLeavesNoTemporary) {
  const std::string head = "[versions]\r\n";
  const std::string tail = "20261220\r\n";
  ASSERT_TRUE(
      platform::WriteFileAtomically(At("list.ini"), {{head.data(), head.size()}, {tail.data(), tail.size()}}).ok());
  EXPECT_EQ(ReadFile(folder_.Child("list.ini")), head + tail);
  ASSERT_TRUE(platform::WriteFileAtomically(At("list.ini"), {{tail.data(), tail.size()}}).ok());
  EXPECT_EQ(ReadFile(folder_.Child("list.ini")), tail);
  EXPECT_EQ(ListFolder(folder_.path()), std::vector<std::string>{"list.ini"});
}

TEST_F(PlatformFilesTest, FailedWritesAndCopiesNameTheirFileAndKeepTheOldOnes) {
  WriteFile(folder_.Child("keep"), "old");
  ASSERT_TRUE(platform::CreateFolder(At("sub")).ok());
  const std::string missingFolder = folder_.Child("missing-folder/file");
  // A folder standing where the file must go cannot be replaced by it.
  ExpectFailureOf(platform::WriteFileAtomically(At("sub"), {{"x", 1}}), folder_.Child("sub"), "write over a folder");
  ExpectFailureOf(platform::WriteFileAtomically(Wide(missingFolder), {{"x", 1}}), missingFolder, "write");
  ExpectFailureOf(platform::CopyFileReplacing(At("keep"), At("sub")), folder_.Child("sub"), "copy over a folder");
  ExpectFailureOf(platform::CopyFileNoReplace(At("keep"), Wide(missingFolder)), missingFolder, "copy");
  ExpectFailureOf(platform::CreateFolder(Wide(missingFolder)), missingFolder, "folder");
  EXPECT_EQ(ListFolder(folder_.path()), (std::vector<std::string>{"keep", "sub"}));
  EXPECT_TRUE(ListFolder(folder_.Child("sub")).empty());
  EXPECT_EQ(ReadFile(folder_.Child("keep")), "old");
}

TEST_F(PlatformFilesTest, CopyNoReplaceNeverOverwrites) {
  WriteFile(folder_.Child("a"), "first");
  WriteFile(folder_.Child("b"), "second");
  EXPECT_TRUE(platform::CopyFileNoReplace(At("a"), At("c")).ok());
  EXPECT_EQ(ReadFile(folder_.Child("c")), "first");
  ExpectFailureOf(platform::CopyFileNoReplace(At("b"), At("c")), folder_.Child("c"), "copy over a file");
  EXPECT_EQ(ReadFile(folder_.Child("c")), "first");
  const Status missing = platform::CopyFileNoReplace(At("missing"), At("d"));
  ExpectFailureOf(missing, folder_.Child("missing"), "copy of a missing file");
  EXPECT_TRUE(missing.IsNotFound()) << missing.message();
  EXPECT_TRUE(platform::CopyFileReplacing(At("b"), At("c")).ok());
  EXPECT_EQ(ReadFile(folder_.Child("c")), "second");
  EXPECT_EQ(ListFolder(folder_.path()), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(PlatformFilesTest, ReadWholeFileTellsMissingFromUnreadable) {
  std::string bytes = "stale";
  const Status missing = platform::ReadWholeFile(At("none"), 100, &bytes);
  EXPECT_TRUE(missing.IsNotFound()) << missing.message();
  EXPECT_TRUE(bytes.empty());
  WriteFile(folder_.Child("some"), std::string("a\0b", 3));
  EXPECT_TRUE(platform::ReadWholeFile(At("some"), 3, &bytes).ok());
  EXPECT_EQ(bytes, std::string("a\0b", 3));
  ASSERT_TRUE(platform::CreateFolder(At("dir")).ok());
  const Status folder = platform::ReadWholeFile(At("dir"), 100, &bytes);
  ExpectFailureOf(folder, folder_.Child("dir"), "read of a folder");
  EXPECT_FALSE(folder.IsNotFound());
}

TEST_F(PlatformFilesTest, ReadsAreBoundedByWhatTheReaderAllows) {
  WriteFile(folder_.Child("some"), "0123456789");
  std::string bytes;
  const Status tooLarge = platform::ReadWholeFile(At("some"), 9, &bytes);
  EXPECT_TRUE(tooLarge.IsTooLarge()) << tooLarge.message();
  ExpectFailureOf(tooLarge, folder_.Child("some"), "read of a file over the limit");
  platform::FileImage image;
  EXPECT_TRUE(platform::FileImage::Open(At("some"), 9, &image).IsTooLarge());
  EXPECT_EQ(image.data(), nullptr);

  uint64_t size = 0;
  ASSERT_TRUE(platform::ReadFileStart(At("some"), 4, &bytes, &size).ok());
  EXPECT_EQ(bytes, "0123");
  EXPECT_EQ(size, 10u);
  ASSERT_TRUE(platform::ReadFileStart(At("some"), 40, &bytes, &size).ok());
  EXPECT_EQ(bytes, "0123456789");
}

TEST_F(PlatformFilesTest, CreateFolderAndRemoveFile) {
  EXPECT_TRUE(platform::CreateFolder(At("dir")).ok());
  EXPECT_TRUE(platform::CreateFolder(At("dir")).ok());  // an existing folder is no error
  WriteFile(folder_.Child("file"), "x");
  ExpectFailureOf(platform::CreateFolder(At("file")), folder_.Child("file"), "folder over a file");
  EXPECT_TRUE(platform::RemoveFile(At("file")).ok());
  EXPECT_TRUE(platform::RemoveFile(At("file")).ok());  // already gone
  EXPECT_FALSE(FileExists(folder_.Child("file")));
}

TEST_F(PlatformFilesTest, ImageHoldsTheBytesUntilItsLastOwnerEnds) {
  WriteFile(folder_.Child("data"), "image bytes.");
  platform::FileImage kept;
  {
    platform::FileImage opened;
    ASSERT_TRUE(platform::FileImage::Open(At("data"), 100, &opened).ok());
    kept = std::move(opened);
    EXPECT_EQ(opened.data(), nullptr);
    EXPECT_EQ(opened.size(), 0u);
  }
  ASSERT_EQ(kept.size(), 12u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(kept.data()), 12), "image bytes.");

  WriteFile(folder_.Child("empty"), "");
  ASSERT_TRUE(platform::CreateFolder(At("dir")).ok());
  for (const char* name : {"missing", "empty", "dir"}) {
    platform::FileImage refused;
    ExpectFailureOf(platform::FileImage::Open(At(name), 100, &refused), folder_.Child(name), name);
    EXPECT_EQ(refused.data(), nullptr) << name;
  }
}

}  // namespace
}  // namespace ranvik_test
