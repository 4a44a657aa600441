// Fixtures shared by the end-to-end tests of the ranvik tool: running it with
// UTF-8 texts on the terminal, release CSVs to build databases from, and a
// folder with two releases and the patch between them.
#ifndef RANVIK_TESTS_SUPPORT_RANVIK_FIXTURES_H_
#define RANVIK_TESTS_SUPPORT_RANVIK_FIXTURES_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace ranvik_test {

// Runs ranvik in `folder` with a UTF-8 terminal (or the one given).
inline ProgramOutcome Ranvik(const std::vector<std::string>& arguments, const std::string& folder = "",
                             TerminalCharset terminal = TerminalCharset::kUtf8) {
  return RunProgramOnTerminal(ranvik_PATH, arguments, folder, terminal);
}

// Runs ranvik with `input` on its standard input, with a UTF-8 terminal and
// the environment entries given.
inline ProgramOutcome RanvikWithInput(const std::vector<std::string>& arguments, const std::string& input,
                                      const std::vector<std::string>& environment = {}) {
  return RunProgramOnTerminal(ranvik_PATH, arguments, "", TerminalCharset::kUtf8, input, environment);
}

// Runs ranvik and expects success; returns its standard output.
inline std::string RanvikOk(const std::vector<std::string>& arguments, const std::string& folder = "") {
  const ProgramOutcome outcome = Ranvik(arguments, folder);
  EXPECT_EQ(outcome.exitStatus, 0) << outcome.standardError;
  return outcome.standardOutput;
}

// Runs ranvik and expects it to fail with exit status 1 and a message on
// standard error that holds `fragment`; standard output stays empty.
inline void ExpectRanvikFails(const std::vector<std::string>& arguments, const std::string& fragment,
                              const std::string& folder = "") {
  const ProgramOutcome outcome = Ranvik(arguments, folder);
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_NE(outcome.standardError.find(fragment), std::string::npos) << outcome.standardError;
  EXPECT_EQ(outcome.standardOutput, "");
}

// A release in the CSV form that build reads and dump writes (UTF-8).
const char kOlderCsv[] =
    "0.0.0.0,0.255.255.255,IANA保留地址,本地网络\n"
    "1.0.0.0,1.0.3.255,中国,福建省电信\n"
    "1.0.4.0,1.0.7.255,日本,东京\n"
    "1.0.8.0,1.0.8.255,美国,\"骨干网, 北美\"\n"
    "1.0.9.0,9.255.255.255,美国,\n"
    "10.0.0.0,10.255.255.255,局域网,私有地址\n"
    "11.0.0.0,255.255.254.255,IANA保留地址,\n";

// The next release: a range split in two (delete and inserts), a text
// changed (modify), a range removed with its neighbour widened.
const char kNewerCsv[] =
    "0.0.0.0,0.255.255.255,IANA保留地址,本地网络\n"
    "1.0.0.0,1.0.1.255,中国,福建省电信\n"
    "1.0.2.0,1.0.3.255,中国,福建省联通\n"
    "1.0.4.0,1.0.7.255,日本,大阪\n"
    "1.0.8.0,9.255.255.255,美国,\n"
    "10.0.0.0,10.255.255.255,局域网,私有地址\n"
    "11.0.0.0,255.255.254.255,IANA保留地址,\n";

// Builds a database from CSV text in `folder`; returns its path.
inline std::string BuildRelease(const TempFolder& folder, const std::string& name, const std::string& csv,
                                const std::string& date) {
  WriteFile(folder.Child(name + ".csv"), csv);
  RanvikOk({"build", folder.Child(name + ".csv"), folder.Child(name + ".dat"), "--date", date});
  return folder.Child(name + ".dat");
}

// Two releases built by ranvik and the patch between them, in one folder.
class ReleasePairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    older_ = BuildRelease(folder_, "older", kOlderCsv, "2026-11-20");
    newer_ = BuildRelease(folder_, "newer", kNewerCsv, "2026-12-20");
    ASSERT_EQ(RunProgram(Difforge_PATH, {older_, newer_}, folder_.path()).exitStatus, 0);
    patch_ = folder_.Child("20261120-20261220.dif");
    ASSERT_TRUE(FileExists(patch_));
  }

  TempFolder folder_;
  std::string older_;
  std::string newer_;
  std::string patch_;
};

}  // namespace ranvik_test

#endif  // RANVIK_TESTS_SUPPORT_RANVIK_FIXTURES_H_
