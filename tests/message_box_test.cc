// The message box on POSIX systems: one line on the terminal, or a zenity
// dialog when there is no terminal but a graphical session.
#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "publisher/messages.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

// glibc's newlocale does not free the list that it splits from LOCPATH, which
// only this test sets; that is no leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }

namespace {

using ranvik_test::ReadFile;
using ranvik_test::RunProgram;
using ranvik_test::TempFolder;
using ranvik_test::WriteFile;

const char kFailureLineUtf8[] = "提示：补丁发布失败，请检查程序文件夹。\n";
const char kFailureLineGbk[] =
    "\xCC\xE1\xCA\xBE\xA3\xBA\xB2\xB9\xB6\xA1\xB7\xA2\xB2\xBC\xCA\xA7\xB0\xDC\xA3\xAC\xC7\xEB\xBC\xEC\xB2\xE9"
    "\xB3\xCC\xD0\xF2\xCE\xC4\xBC\xFE\xBC\xD0\xA1\xA3\n";

void SetGraphicalSession(const char* display) {
  setenv("DISPLAY", display, 1);
  setenv("WAYLAND_DISPLAY", "", 1);
}

// Shows the failure notice with standard output captured (so it is no terminal).
std::string ShowFailureNotice(ranvik::Status* shown) {
  testing::internal::CaptureStdout();
  *shown = platform::ShowMessage(ranvik::kFailureNotice, ranvik::kCaption);
  return testing::internal::GetCapturedStdout();
}

TEST(MessageBoxTest, PrintsOneLineInTheLocalesCharset) {
  SetGraphicalSession("");
  TempFolder locales;
  // A GBK locale of our own, when the system can build one.
  const bool gbkLocale =
      RunProgram("/usr/bin/localedef", {"-i", "zh_CN", "-f", "GBK", locales.Child("zh_CN.GBK")}).exitStatus == 0;
  setenv("LOCPATH", locales.path().c_str(), 1);
  const struct {
    const char* locale;
    const char* line;
  } cases[] = {{"C", kFailureLineUtf8}, {"C.UTF-8", kFailureLineUtf8}, {"no_SUCH.locale", kFailureLineUtf8},
               {gbkLocale ? "zh_CN.GBK" : "C", gbkLocale ? kFailureLineGbk : kFailureLineUtf8}};
  for (const auto& c : cases) {
    setenv("LC_ALL", c.locale, 1);
    ranvik::Status shown;
    EXPECT_EQ(ShowFailureNotice(&shown), c.line) << c.locale;
    EXPECT_TRUE(shown.ok()) << c.locale << ": " << shown.message();
  }
  unsetenv("LC_ALL");
  unsetenv("LOCPATH");
}

// Only a dialog closed with OK counts as shown: zenity's other statuses also
// stand for a display that it could not open, so the line is printed then.
TEST(MessageBoxTest, ShowsAZenityDialogWithoutATerminal) {
  TempFolder tools;
  const std::string zenity = tools.Child("zenity");
  const std::string path = tools.path() + ":/usr/bin:/bin";
  setenv("PATH", path.c_str(), 1);
  SetGraphicalSession(":0");
  const struct {
    int exitStatus;
    const char* printed;
  } cases[] = {{0, ""}, {1, kFailureLineUtf8}, {255, kFailureLineUtf8}};  // OK, closed otherwise or no display
  for (const auto& c : cases) {
    WriteFile(zenity, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.arguments\"\nexit " + std::to_string(c.exitStatus) +
                          "\n");
    chmod(zenity.c_str(), 0755);
    ranvik::Status shown;
    EXPECT_EQ(ShowFailureNotice(&shown), c.printed) << c.exitStatus;
    EXPECT_TRUE(shown.ok()) << c.exitStatus << ": " << shown.message();
    EXPECT_EQ(ReadFile(zenity + ".arguments"), "--info\n--title=提示\n--text=补丁发布失败，请检查程序文件夹。\n");
  }
}

TEST(MessageBoxTest, PrintsTheLineWhenZenityIsMissing) {
  TempFolder emptyFolder;
  setenv("PATH", emptyFolder.path().c_str(), 1);
  SetGraphicalSession(":0");
  ranvik::Status shown;
  EXPECT_EQ(ShowFailureNotice(&shown), kFailureLineUtf8);
  EXPECT_TRUE(shown.ok()) << shown.message();
}

}  // namespace
