// The whole-file operations of the platform layer: writes and copies appear
// whole or not at all, and never leave a temporary file behind.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "tests/support/database_files.h"
#include "tests/support/temp_folder.h"

namespace ranvik_test {
namespace {

class PlatformFilesTest : public ::testing::Test {
 protected:
  std::u16string At(const std::string& name) const { return Wide(folder_.Child(name)); }
  TempFolder folder_{"ranvik files \xE6\x8F\x90\xE7\xA4\xBA"};  // blanks and Chinese in the path
};

TEST_F(PlatformFilesTest, AtomicWriteReplacesWholeAndLeavesNoTemporary) {
  const std::string head = "[versions]\r\n";
  const std::string tail = "20261220\r\n";
  ASSERT_TRUE(platform::WriteFileAtomically(At("list.ini"), {{head.data(), head.size()}, {tail.data(), tail.size()}}));
  EXPECT_EQ(ReadFile(folder_.Child("list.ini")), head + tail);
  ASSERT_TRUE(platform::WriteFileAtomically(At("list.ini"), {{tail.data(), tail.size()}}));
  EXPECT_EQ(ReadFile(folder_.Child("list.ini")), tail);
  EXPECT_EQ(ListFolder(folder_.path()), std::vector<std::string>{"list.ini"});
}

TEST_F(PlatformFilesTest, FailedWriteKeepsTheOldFile) {
  WriteFile(folder_.Child("keep"), "old");
  ASSERT_TRUE(platform::CreateFolder(At("sub")));
  // A folder standing where the file must go cannot be replaced by it.
  EXPECT_FALSE(platform::WriteFileAtomically(At("sub"), {{"x", 1}}));
  EXPECT_FALSE(platform::WriteFileAtomically(At("missing-folder/file"), {{"x", 1}}));
  EXPECT_FALSE(platform::LastErrorText().empty());
  EXPECT_EQ(ListFolder(folder_.path()), (std::vector<std::string>{"keep", "sub"}));
  EXPECT_TRUE(ListFolder(folder_.Child("sub")).empty());
}

TEST_F(PlatformFilesTest, CopyNoReplaceNeverOverwrites) {
  WriteFile(folder_.Child("a"), "first");
  WriteFile(folder_.Child("b"), "second");
  EXPECT_TRUE(platform::CopyFileNoReplace(At("a"), At("c")));
  EXPECT_EQ(ReadFile(folder_.Child("c")), "first");
  EXPECT_FALSE(platform::CopyFileNoReplace(At("b"), At("c")));
  EXPECT_EQ(ReadFile(folder_.Child("c")), "first");
  EXPECT_FALSE(platform::CopyFileNoReplace(At("missing"), At("d")));
  EXPECT_TRUE(platform::CopyFileReplacing(At("b"), At("c")));
  EXPECT_EQ(ReadFile(folder_.Child("c")), "second");
  EXPECT_EQ(ListFolder(folder_.path()), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(PlatformFilesTest, ReadWholeFileTellsMissingFromUnreadable) {
  bool exists = true;
  std::string bytes = "stale";
  EXPECT_TRUE(platform::ReadWholeFile(At("none"), &exists, &bytes));
  EXPECT_FALSE(exists);
  EXPECT_TRUE(bytes.empty());
  WriteFile(folder_.Child("some"), std::string("a\0b", 3));
  EXPECT_TRUE(platform::ReadWholeFile(At("some"), &exists, &bytes));
  EXPECT_TRUE(exists);
  EXPECT_EQ(bytes, std::string("a\0b", 3));
  ASSERT_TRUE(platform::CreateFolder(At("dir")));
  EXPECT_FALSE(platform::ReadWholeFile(At("dir"), &exists, &bytes));
}

TEST_F(PlatformFilesTest, CreateFolderAndRemoveFile) {
  EXPECT_TRUE(platform::CreateFolder(At("dir")));
  EXPECT_TRUE(platform::CreateFolder(At("dir")));  // an existing folder is no error
  WriteFile(folder_.Child("file"), "x");
  EXPECT_FALSE(platform::CreateFolder(At("file")));
  EXPECT_TRUE(platform::RemoveFile(At("file")));
  EXPECT_TRUE(platform::RemoveFile(At("file")));  // already gone
  EXPECT_FALSE(FileExists(folder_.Child("file")));
}

}  // namespace
}  // namespace ranvik_test
