// End to end: every program names the project's version, and Dropshelf and
// Difforge still take a file called --version as a path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/program_version.h"
#include "tests/support/dropshelf_fixtures.h"

namespace ranvik_test {
namespace {

// Dropshelf and Difforge write standard output in text mode, which ends lines
// as the platform does; ranvik's streams are binary, its lines end in '\n'.
#ifdef _WIN32
const char kTextModeLineEnd[] = "\r\n";
#else
const char kTextModeLineEnd[] = "\n";
#endif

struct Program {
  const char* name;
  std::string path;
  const char* lineEnd;
};

std::vector<Program> OurPrograms() {
  std::vector<Program> programs = {{"Difforge", Difforge_PATH, kTextModeLineEnd},
                                   {"Dropshelf", Dropshelf_PATH, kTextModeLineEnd}};
#ifdef ranvik_PATH
  programs.push_back({"ranvik", ranvik_PATH, "\n"});
#endif
  return programs;
}

TEST(ProgramVersionTest, EachProgramNamesTheVersion) {
  for (const Program& program : OurPrograms()) {
    SCOPED_TRACE(program.name);
    const ProgramOutcome outcome = RunProgram(program.path, {"--version"}, "", MessagesOnOutput());
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(outcome.standardOutput, std::string(program.name) + " " + platform::kProgramVersion + program.lineEnd);
    EXPECT_EQ(outcome.standardError, "");
  }
}

TEST(ProgramVersionTest, VersionIsAPathBesideAnotherArgument) {
  ProgramFolder programs;
  const ProgramOutcome outcome =
      RunProgram(programs.Program("Dropshelf"), {"--version", "more"}, "", MessagesOnOutput());
  ExpectShown(outcome, kDropPrompt);
}

TEST(ProgramVersionTest, AFileCalledVersionIsDroppedAsBefore) {
  ProgramFolder programs;
  TempFolder drops;
  WriteDatabase(drops.Child("--version"), Release(1, 1));
  ExpectShown(RunProgram(programs.Program("Dropshelf"), {"--version"}, drops.path(), MessagesOnOutput()),
              kSuccessNotice);
  EXPECT_EQ(ReadFile(programs.Child("versions.ini")), ListText("20260101\r\n"));

  // Difforge, given only the one path, makes nothing and says nothing.
  const ProgramOutcome difforge = RunProgram(Difforge_PATH, {"--version"}, drops.path());
  EXPECT_EQ(difforge.exitStatus, 0);
  EXPECT_EQ(difforge.standardOutput, "");
  EXPECT_EQ(ListFolder(drops.path()), std::vector<std::string>{"--version"});
}

}  // namespace
}  // namespace ranvik_test
