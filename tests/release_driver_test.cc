// The release run called directly, with an operator that records what it is
// shown and told, for what the end-to-end tests cannot arrange: a program
// whose own folder cannot be found.
#include "publisher/release_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "publisher/messages.h"
#include "tests/support/database_files.h"
#include "tests/support/temp_folder.h"

namespace ranvik_test {
namespace {

// Stands in for the person at the screen: it stores each notice and each failure report in the
// order given, and the test reads both lists after RunRelease returns. The test passes a program
// file whose folder cannot be found, then checks the exit code, the texts and that no file
// appeared.
class RecordingOperator : public ranvik::Operator {
 public:
  int ShowMessage(const char* gbkText) override {
    shown.push_back(gbkText);
    return 1;
  }
  void ReportFailure(const char* step, const ranvik::Status& failure) override {
    reported.push_back(std::string(step) + " " + failure.message());
  }

  std::vector<std::string> shown;
  std::vector<std::string> reported;
};

TEST(ReleaseDriverTest, AProgramFolderThatCannotBeFoundIsReportedWithItsReasonAndTouchesNothing) {
  TempFolder folder;
  // A database is really there, so the failure comes from the program's folder and not from a
  // missing input.
  const std::string database = WriteDatabase(folder.Child("new.dat"), SampleRelease(4, 2026, 12, 20));
  const struct {
    const char* name;
    ranvik::ProgramFile program;
    std::string reported;
  } cases[] = {
      {"a path without a folder", {ranvik::Status::OK(), u""},
       "cannot find the program folder: the program's path \"\" names no folder"},
      {"a path that the system cannot tell",
       {ranvik::Status::IOError("/proc/self/exe", "Permission denied"), u""},
       "cannot find the program folder: /proc/self/exe: Permission denied"},
  };
  // Taken before the first run, because a run that wrongly fell back to the working folder would
  // leave its files there.
  const std::vector<std::string> before = ListFolder(".");
  for (const auto& c : cases) {
    // A new recorder for each case, so the lists must hold exactly one notice and one report from
    // this run alone.
    RecordingOperator recorder;
    EXPECT_EQ(ranvik::RunRelease({u"Dropshelf", Wide(database)}, c.program, &recorder), 1) << c.name;
    EXPECT_EQ(recorder.shown, std::vector<std::string>{ranvik::kFailureNotice}) << c.name;
    EXPECT_EQ(recorder.reported, std::vector<std::string>{c.reported}) << c.name;
    EXPECT_EQ(ListFolder("."), before) << c.name;
    EXPECT_EQ(ListFolder(folder.path()), std::vector<std::string>{"new.dat"}) << c.name;
  }
}

}  // namespace
}  // namespace ranvik_test
