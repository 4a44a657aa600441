// The log that several processes append to: one stamped line per call, kept
// to one line, and a full log moved aside before the next line.
#include "platform/shared_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/database_files.h"
#include "tests/support/temp_folder.h"

namespace ranvik_test {
namespace {

using ranvik::Status;

class SharedLogTest : public ::testing::Test {
 protected:
  std::string Log() const { return folder_.Child("run.log"); }
  Status Append(const std::string& text) const { return platform::AppendLogLine(Wide(Log()), text); }

  // The texts of the log's lines, each checked for its time stamp and cut off it.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    const std::string log = ReadFile(Log());
    size_t begin = 0;
    for (size_t end; (end = log.find('\n', begin)) != std::string::npos; begin = end + 1) {
      EXPECT_EQ(log[begin + 10], 'T');
      EXPECT_EQ(log.substr(begin + 19, 2), "Z ");
      texts.push_back(log.substr(begin + 21, end - begin - 21));
    }
    EXPECT_EQ(begin, log.size());
    return texts;
  }

  // A log of the rotation size, in whole lines.
  std::string FullLog() const {
    std::string full;
    while (full.size() < platform::kLogRotationSize) full += "2026-01-01T00:00:00Z earlier\n";
    return full;
  }

  TempFolder folder_;
};

// Escaped as the tool shows them: C0 and C1 controls, and bytes that are no
// UTF-8 (a file name of another character set), which went in raw.
TEST_F(SharedLogTest, AppendsOneStampedLineForEachCallWithControlCharactersWrittenOut) {
  ASSERT_TRUE(Append("Dropshelf \"a.dat\": released").ok());
  ASSERT_TRUE(Append("a\nb\r\tc\x7F 提示").ok());
  ASSERT_TRUE(Append("C1 \xC2\x85\xC2\x9B[2J, not UTF-8 \xB2\xB9\xB6\xA1 \xFF, and \xC2\xA0").ok());
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Dropshelf \"a.dat\": released", "a\\nb\\r\\tc\\x7F 提示",
                                               "C1 \\xC2\\x85\\xC2\\x9B[2J, not UTF-8 \\xB2\\xB9\\xB6\\xA1 "
                                               "\\xFF, and \xC2\xA0"}));
}

TEST_F(SharedLogTest, AFullLogIsKeptAsTheOneBeforeAndANewOneStarted) {
  const std::string full = FullLog();
  WriteFile(Log(), full);
  WriteFile(Log() + ".1", "the one kept before\n");
  ASSERT_TRUE(Append("first of the new log").ok());
  EXPECT_EQ(ReadFile(Log() + ".1"), full);
  EXPECT_EQ(Texts(), std::vector<std::string>{"first of the new log"});
  // One byte short of full, a log takes one more line.
  WriteFile(Log(), full.substr(0, platform::kLogRotationSize - 1));
  ASSERT_TRUE(Append("one more").ok());
  EXPECT_EQ(ReadFile(Log() + ".1"), full);
  EXPECT_EQ(ListFolder(folder_.path()), (std::vector<std::string>{"run.log", "run.log.1", "run.log.lock"}));
}

TEST_F(SharedLogTest, AFullLogThatCannotBeMovedAsideStillTakesTheLine) {
  const std::string full = FullLog();
  WriteFile(Log(), full);
  ASSERT_TRUE(platform::CreateFolder(Wide(Log() + ".1")).ok());
  const Status appended = Append("kept all the same");
  EXPECT_EQ(appended.message().rfind(Log() + ".1: ", 0), 0u) << appended.message();
  EXPECT_EQ(ReadFile(Log()).substr(0, full.size()), full);
  EXPECT_EQ(ReadFile(Log()).substr(full.size() + 21), "kept all the same\n");
}

}  // namespace
}  // namespace ranvik_test
