// End to end on POSIX: ranvik init makes an operator's program folder from an
// installed layout (bin/ranvik beside lib/ranvik/), and Dropshelf in a
// folder that it cannot keep its files in, as the packaged desktop entry runs
// it, touches nothing and names ranvik init in its failure notice.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/dropshelf_fixtures.h"

namespace ranvik_test {
namespace {

// An installation under a prefix of its own, as cmake/Install.cmake lays it out.
class Installation {
 public:
  Installation() {
    for (const char* folder : {"bin", "lib", "lib/ranvik", "home"}) {
      EXPECT_TRUE(platform::CreateFolder(Wide(prefix_.Child(folder))).ok()) << folder;
    }
    CopyProgram(ranvik_PATH, prefix_.Child("bin/ranvik"));
    CopyProgram(Dropshelf_PATH, prefix_.Child("lib/ranvik/Dropshelf"));
    CopyProgram(Difforge_PATH, prefix_.Child("lib/ranvik/Difforge"));
  }

  ProgramOutcome Init(const std::vector<std::string>& arguments) const {
    return RunProgram(prefix_.Child("bin/ranvik"), arguments, "",
                      {"HOME=" + prefix_.Child("home"), "XDG_DATA_HOME="});
  }
  std::string Child(const std::string& name) const { return prefix_.Child(name); }

 private:
  TempFolder prefix_{"ranvik-prefix"};
};

const char kEntryFolder[] = "home/.local/share/applications";

TEST_F(DropshelfTest, InitMakesAProgramFolderWithItsDesktopEntry) {
  const Installation installed;
  TempFolder operators;
  const std::string folder = operators.Child("my releases $HOME");
  const ProgramOutcome made = installed.Init({"init", folder});
  EXPECT_EQ(made.exitStatus, 0) << made.standardError;
  for (const char* name : {"Dropshelf", "Difforge"}) {
    EXPECT_EQ(ReadFile(folder + "/" + name), ReadFile(installed.Child(std::string("lib/ranvik/") + name)));
    EXPECT_EQ(access((folder + "/" + name).c_str(), X_OK), 0) << name;
  }
  const std::vector<std::string> entries = ListFolder(installed.Child(kEntryFolder));
  ASSERT_EQ(entries.size(), 1u);
  const std::string entry = ReadFile(installed.Child(kEntryFolder) + "/" + entries[0]);
  // The Exec key's quoting keeps the folder's '$' from the shell's expansion.
  EXPECT_NE(entry.find("\nExec=\"" + operators.path() + "/my releases \\\\$HOME/Dropshelf\" %f\n"), std::string::npos)
      << entry;
  EXPECT_NE(made.standardOutput.find(entries[0]), std::string::npos) << made.standardOutput;

  // The folder releases, and init again replaces its programs only with -f.
  ExpectShown(RunProgram(folder + "/Dropshelf", {januaryFile_}, "", MessagesOnOutput()), kSuccessNotice);
  const struct {
    std::vector<std::string> arguments;
    int exitStatus;
  } again[] = {{{"init", folder}, 1}, {{"init", "-f", folder}, 0}, {{"init", installed.Child("lib/ranvik")}, 1}};
  for (const auto& c : again) {
    const ProgramOutcome outcome = installed.Init(c.arguments);
    EXPECT_EQ(outcome.exitStatus, c.exitStatus) << outcome.standardError;
  }
  EXPECT_EQ(ReadFile(folder + "/dat/20260101.dat"), ReadFile(januaryFile_));
  EXPECT_EQ(ListFolder(installed.Child("lib/ranvik")), (std::vector<std::string>{"Difforge", "Dropshelf"}));
}

// The installed folder is not the operator's to write (as root it would be):
// the run touches nothing, and its notice's second line names ranvik init.
TEST_F(DropshelfTest, AFolderThatCannotBeWrittenIsRefusedBeforeItIsTouched) {
  ProgramFolder programs;
  const std::string unwritable = "cannot be written; make a program folder of your own with: ranvik init FOLDER\n";
  std::vector<std::string> command = {programs.Program("Dropshelf"), januaryFile_};
  // Root writes anywhere: the test runs the program as nobody then.
  if (geteuid() == 0) {
    if (!FileExists("/usr/bin/setpriv")) GTEST_SKIP() << "root without setpriv";
    command.insert(command.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    for (const std::string& path : {drops_.path(), programs.path()}) chmod(path.c_str(), 0755);
    chmod(januaryFile_.c_str(), 0644);
  }
  chmod(programs.path().c_str(), 0555);
  const FolderSnapshot before = Snapshot(programs.path());
  const ProgramOutcome outcome =
      RunProgram(command[0], std::vector<std::string>(command.begin() + 1, command.end()), "", MessagesOnOutput());
  chmod(programs.path().c_str(), 0755);
  ExpectShown(outcome, kFailureNotice);
  EXPECT_EQ(outcome.standardOutput, kFailureNotice + programs.path() + "/ " + unwritable);
  EXPECT_NE(outcome.standardError.find("cannot release into the program folder: " + programs.path()),
            std::string::npos)
      << outcome.standardError;
  EXPECT_EQ(Snapshot(programs.path()), before);
}

}  // namespace
}  // namespace ranvik_test
