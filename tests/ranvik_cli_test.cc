// End to end: how the ranvik tool is called, helped and refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ranvik_fixtures.h"

namespace ranvik_test {
namespace {

struct CallCase {
  std::vector<std::string> arguments;
  int exitStatus;
  const char* output;  // part of standard output
  const char* error;   // part of standard error
};

TEST(RanvikCliTest, HelpForTheToolAndEachSubcommand) {
  const CallCase cases[] = {
      {{"--help"}, 0, "patch verify OLD NEW PATCH", ""},
      {{"-h"}, 0, "build CSV OUT.dat --date YYYY-MM-DD", ""},
      {{"build", "--help"}, 0, "usage: ranvik build CSV OUT.dat", ""},
      {{"info", "--help"}, 0, "usage: ranvik info DB", ""},
      {{"lookup", "--help"}, 0, "usage: ranvik lookup DB IP...", ""},
      {{"dump", "--help"}, 0, "usage: ranvik dump DB", ""},
      {{"patch", "--help"}, 0, "patch apply OLD PATCH OUT.dat", ""},
      {{"patch", "info", "--help"}, 0, "usage: ranvik patch info PATCH", ""},
      {{"patch", "dump", "--help"}, 0, "usage: ranvik patch dump PATCH", ""},
      {{"patch", "verify", "--help"}, 0, "usage: ranvik patch verify OLD NEW PATCH", ""},
      {{"patch", "apply", "--help"}, 0, "usage: ranvik patch apply OLD PATCH OUT.dat", ""},
      {{"patch", "payload", "--help"}, 0, "usage: ranvik patch payload PATCH OUT", ""},
  };
  for (const CallCase& c : cases) {
    const ProgramOutcome outcome = Ranvik(c.arguments);
    EXPECT_EQ(outcome.exitStatus, c.exitStatus) << c.output;
    EXPECT_NE(outcome.standardOutput.find(c.output), std::string::npos) << outcome.standardOutput;
    EXPECT_EQ(outcome.standardError, "");
  }
}

TEST(RanvikCliTest, WrongCallsGetTheUsageOnStandardErrorAndStatus2) {
  const CallCase cases[] = {
      {{}, 2, "", "usage: ranvik COMMAND"},
      {{"frobnicate"}, 2, "", "unknown command \"frobnicate\""},
      {{"patch"}, 2, "", "usage: ranvik patch COMMAND"},
      {{"patch", "squash"}, 2, "", "usage: ranvik patch COMMAND"},
      {{"info"}, 2, "", "usage: ranvik info DB"},
      {{"info", "a.dat", "b.dat"}, 2, "", "wrong number of arguments"},
      {{"lookup", "a.dat"}, 2, "", "usage: ranvik lookup DB IP..."},
      {{"patch", "verify", "a", "b"}, 2, "", "usage: ranvik patch verify OLD NEW PATCH"},
      {{"dump", "--all", "a.dat"}, 2, "", "unknown option --all"},
  };
  for (const CallCase& c : cases) {
    const ProgramOutcome outcome = Ranvik(c.arguments);
    EXPECT_EQ(outcome.exitStatus, c.exitStatus) << c.error;
    EXPECT_EQ(outcome.standardOutput, "");
    EXPECT_NE(outcome.standardError.find(c.error), std::string::npos) << outcome.standardError;
  }
}

}  // namespace
}  // namespace ranvik_test
