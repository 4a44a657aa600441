// The release run called directly, for what the end-to-end tests cannot
// arrange: a program path that names no folder.
#include "publisher/release_driver.h"

#include <gtest/gtest.h>

#include "platform/utf.h"
#include "tests/support/database_files.h"
#include "tests/support/temp_folder.h"

namespace ranvik_test {
namespace {

TEST(ReleaseDriverTest, NoProgramFolderIsAFailureAndTouchesNothing) {
#ifdef _WIN32
  GTEST_SKIP() << "a real message box would wait for the operator";
#endif
  TempFolder folder;
  const std::string database = WriteDatabase(folder.Child("new.dat"), SampleRelease(4, 2026, 12, 20));
  const std::vector<std::string> before = ListFolder(".");
  testing::internal::CaptureStdout();
  const int status = ranvik::RunRelease({u"Dropshelf", Wide(database)}, u"");
  const std::string shown = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 1);
  EXPECT_NE(shown.find("\xE8\xA1\xA5\xE4\xB8\x81\xE5\x8F\x91\xE5\xB8\x83\xE5\xA4\xB1\xE8\xB4\xA5"), std::string::npos)
      << shown;  // 补丁发布失败: the failure notice
  EXPECT_EQ(ListFolder("."), before);
  EXPECT_EQ(ListFolder(folder.path()), std::vector<std::string>{"new.dat"});
}

}  // namespace
}  // namespace ranvik_test
