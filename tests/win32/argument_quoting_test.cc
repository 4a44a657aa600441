// Command lines built for CreateProcessW: each one, split by the system's own
// CommandLineToArgvW, gives back exactly the arguments it was built from.
#include "platform/win32/argument_quoting.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace {

const std::u16string kProgram = u"C:\\Program Files\\Ranvik\\Difforge.exe";

// The arguments that the system splits from `line`, argument 0 included.
std::vector<std::u16string> SplitBySystem(const std::u16string& line) {
  int count = 0;
  wchar_t** split = CommandLineToArgvW(reinterpret_cast<const wchar_t*>(line.c_str()), &count);
  std::vector<std::u16string> arguments;
  for (int i = 0; split != nullptr && i < count; ++i) arguments.emplace_back(reinterpret_cast<char16_t*>(split[i]));
  LocalFree(split);
  return arguments;
}

struct QuotingCase {
  std::u16string argument;
  std::u16string quoted;  // as it stands in the command line
};

TEST(ArgumentQuotingTest, EachArgumentSurvivesTheSplitAlone) {
  const QuotingCase cases[] = {
      {u"plain", u"plain"},
      {u"", u"\"\""},
      {u"C:\\Ranvik\\dat\\20261220.dat", u"C:\\Ranvik\\dat\\20261220.dat"},
      {u"C:\\Ranvik files\\dat\\20261220.dat", u"\"C:\\Ranvik files\\dat\\20261220.dat\""},
      {u"tab\there", u"\"tab\there\""},
      {u"say \"hi\"", u"\"say \\\"hi\\\"\""},
      {u"a\\\"b", u"\"a\\\\\\\"b\""},      // a backslash before a quote is doubled
      {u"C:\\folder with blank\\", u"\"C:\\folder with blank\\\\\""},  // and before the closing quote
      {u"two\\\\ \\\\", u"\"two\\\\ \\\\\\\\\""},
      {u"\\\\server\\share", u"\\\\server\\share"},  // backslashes elsewhere stay as they are
      {u"\x63D0\x793A \x6587\x4EF6", u"\"\x63D0\x793A \x6587\x4EF6\""},
  };
  for (const QuotingCase& c : cases) {
    const std::u16string line = platform::BuildCommandLine(kProgram, {c.argument});
    EXPECT_EQ(line, u"\"" + kProgram + u"\" " + c.quoted);
    EXPECT_EQ(SplitBySystem(line), (std::vector<std::u16string>{kProgram, c.argument}));
  }
}

TEST(ArgumentQuotingTest, SeveralArgumentsStaySeparate) {
  const std::vector<std::u16string> arguments = {u"C:\\new release\\a.dat", u"", u"\"", u"x\\", u"last one"};
  EXPECT_EQ(SplitBySystem(platform::BuildCommandLine(kProgram, arguments)),
            (std::vector<std::u16string>{kProgram, u"C:\\new release\\a.dat", u"", u"\"", u"x\\", u"last one"}));
}

TEST(ArgumentQuotingTest, ProgramWithoutArguments) {
  EXPECT_EQ(platform::BuildCommandLine(kProgram, {}), u"\"" + kProgram + u"\"");
  EXPECT_EQ(SplitBySystem(platform::BuildCommandLine(kProgram, {})), std::vector<std::u16string>{kProgram});
}

}  // namespace
