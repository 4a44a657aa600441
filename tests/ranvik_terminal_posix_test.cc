// The binary outputs of the ranvik tool are refused on a terminal, which they
// would only garble: its standard output is here a pseudo-terminal.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ranvik_fixtures.h"

namespace ranvik_test {
namespace {

struct TerminalOutcome {
  int exitStatus;
  std::string onTerminal;  // what the program wrote to its standard output and error
};

// Runs ranvik with a pseudo-terminal as standard output and standard error.
TerminalOutcome RanvikOnTerminal(const std::vector<std::string>& arguments) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(master, 0);
  EXPECT_EQ(grantpt(master), 0);
  EXPECT_EQ(unlockpt(master), 0);
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  EXPECT_GE(terminal, 0);
  std::vector<std::string> words = {ranvik_PATH};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(terminal, 1);
    dup2(terminal, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(terminal);
  int status = 0;
  waitpid(child, &status, 0);
  // What the terminal holds: the program has ended, so a read finds it all.
  fcntl(master, F_SETFL, O_NONBLOCK);
  TerminalOutcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ""};
  char buffer[4096];
  ssize_t got;
  while ((got = read(master, buffer, sizeof buffer)) > 0) outcome.onTerminal.append(buffer, static_cast<size_t>(got));
  close(master);
  return outcome;
}

class RanvikTerminalTest : public ReleasePairTest {};

TEST_F(RanvikTerminalTest, BinaryOutputIsRefusedOnATerminalAndTextIsNot) {
  const std::string refusal =
      "ranvik: standard output is a terminal, which binary output would garble: redirect it to a file or a pipe\r\n";
  const struct {
    std::vector<std::string> arguments;
    int exitStatus;
    std::string shown;  // the start of what the terminal shows
  } cases[] = {
      {{"build", folder_.Child("older.csv"), "-", "--date", "2026-11-20"}, 1, refusal},
      {{"patch", "apply", older_, patch_, "-"}, 1, refusal},
      {{"patch", "payload", patch_, "-"}, 1, refusal},
      {{"info", older_}, 0, "valid:          yes\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
    const TerminalOutcome outcome = RanvikOnTerminal(c.arguments);
    EXPECT_EQ(outcome.exitStatus, c.exitStatus);
    EXPECT_EQ(outcome.onTerminal.substr(0, c.exitStatus == 0 ? c.shown.size() : std::string::npos), c.shown);
  }
}

}  // namespace
}  // namespace ranvik_test
