// Dropshelf's real message box under code page 936: the GBK texts arrive as
// Chinese in the box, and closing it with OK gives the exit status 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace {

// "提示：请把Ranvik数据库文件拖动到本程序上。" in UTF-8, as the box shows it.
const std::string kDropPromptShown =
    "\xE6\x8F\x90\xE7\xA4\xBA\xEF\xBC\x9A\xE8\xAF\xB7\xE6\x8A\x8A" "Ranvik"
    "\xE6\x95\xB0\xE6\x8D\xAE\xE5\xBA\x93\xE6\x96\x87\xE4\xBB\xB6\xE6\x8B\x96\xE5\x8A\xA8\xE5\x88\xB0"
    "\xE6\x9C\xAC\xE7\xA8\x8B\xE5\xBA\x8F\xE4\xB8\x8A\xE3\x80\x82\n";

TEST(DropshelfMessageBoxTest, DropPromptShowsInChineseAndEndsWithOk) {
  ranvik_test::TempFolder folder("dropshelf \xE6\x8F\x90\xE7\xA4\xBA");
  ranvik_test::WriteFile(folder.Child("not a database.dat"), "no database at all");
  const struct {
    const char* name;
    std::vector<std::string> arguments;
  } cases[] = {
      {"no argument", {}},
      {"no database", {folder.Child("not a database.dat")}},
  };
  for (const auto& c : cases) {
    const ranvik_test::ProgramOutcome outcome = ranvik_test::RunProgram(Dropshelf_PATH, c.arguments);
    EXPECT_EQ(outcome.exitStatus, 1) << c.name;
    EXPECT_EQ(outcome.standardOutput, kDropPromptShown) << c.name;
  }
}

}  // namespace
