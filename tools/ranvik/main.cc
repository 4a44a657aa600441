// ranvik: the operator's tool over databases and patches. Finds the
// subcommand, parses its arguments and runs it.
#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/standard_streams.h"
#include "platform/program_version.h"
#include "platform/utf.h"
#include "tools/ranvik/commands.h"
#include "tools/ranvik/nearest_name.h"
#include "tools/ranvik/options.h"
#include "tools/ranvik/terminal_text.h"

namespace ranvik_cli {
namespace {

const Command* const kCommands[] = {
    &kBuildCommand,     &kInfoCommand,      &kLookupCommand,      &kDumpCommand,       &kDiffCommand,
    &kPatchInfoCommand, &kPatchDumpCommand, &kPatchVerifyCommand, &kPatchApplyCommand, &kPatchPayloadCommand,
    &kInitCommand,      &kKeyGenerateCommand, &kReleaseCommand, &kUpdateCommand,
    &kWebCheckCommand,  &kWebPushCommand,     &kWebWithdrawCommand,
};

bool IsHelp(const std::string& argument) { return argument == "--help" || argument == "-h"; }

// The subcommands whose names begin with `prefix` ("" for all, "patch " for the patch group).
std::string CommandList(const std::string& prefix) {
  std::string text;
  for (const Command* command : kCommands) {
    const std::string name = command->name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    text += "  " + name + " " + command->usage + "\n      " + command->summary + "\n";
  }
  return text;
}

// The words that may follow `prefix`: "build", "patch"... for "", "apply"... for "patch ".
std::vector<std::string> NextWords(const std::string& prefix) {
  std::vector<std::string> words;
  for (const Command* command : kCommands) {
    const std::string name = command->name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string word = name.substr(prefix.size(), name.find(' ', prefix.size()) - prefix.size());
    if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
  }
  return words;
}

int ShowText(const std::string& text, FILE* stream, int status) {
  std::fputs(text.c_str(), stream);
  return status;
}

// Names an unknown command or subcommand `called`, with the nearest known one.
int UnknownCommand(const std::string& prefix, const std::string& called, const std::string& list) {
  return ShowText("ranvik: unknown command \"" + OneLine(prefix + called) + "\"" +
                      DidYouMean(called, NextWords(prefix), prefix) + "\n\n" + list,
                  stderr, kUsageError);
}

int RunCommand(const Command& command, const std::vector<std::string>& words) {
  Arguments arguments;
  ranvik::Status wrong;
  switch (ParseArguments(command, words, &arguments, &wrong)) {
    case Parsed::kHelp:
      return ShowText(CommandUsage(command) + command.summary + ".\n\n" + command.description, stdout, 0);
    case Parsed::kWrong:
      return ReportUsageError(command, wrong.message());
    case Parsed::kRun:
      break;
  }
  return command.run(arguments);
}

int Main(const std::vector<std::string>& words) {
  const std::string overview = "usage: ranvik COMMAND ARGUMENTS...   (ranvik COMMAND --help for more)\n"
                               "       ranvik help [COMMAND]\n"
                               "       ranvik --version\n\n" +
                               CommandList("") +
                               "\nA file argument - is standard input or output. An existing output file is\n"
                               "replaced only with -f (--force); -- ends the options. Texts are shown in the\n"
                               "terminal's character set (UTF-8 where the locale names none); errors go to\n"
                               "standard error, with exit status 1 (2 for a wrong call).\n";
  if (words.empty()) return ShowText(overview, stderr, kUsageError);
  if (IsHelp(words[0])) return ShowText(overview, stdout, 0);
  // "ranvik help patch apply" is "ranvik patch apply --help".
  if (words[0] == "help") {
    if (words.size() == 1) return ShowText(overview, stdout, 0);
    std::vector<std::string> asked(words.begin() + 1, words.end());
    asked.push_back("--help");
    return Main(asked);
  }
  if (words[0] == "--version") return platform::PrintVersion("ranvik");
  for (const Command* command : kCommands) {
    // A name of two words ("patch apply") takes two words of the call.
    const std::string name = command->name;
    const size_t taken = name.find(' ') == std::string::npos ? 1 : 2;
    if (words.size() < taken) continue;
    const std::string called = taken == 1 ? words[0] : words[0] + " " + words[1];
    if (called == name) return RunCommand(*command, std::vector<std::string>(words.begin() + taken, words.end()));
  }
  // The first word of a group ("patch", "web") alone lists the group's commands.
  const std::string group = words[0] + " ";
  for (const Command* command : kCommands) {
    if (std::string(command->name).compare(0, group.size(), group) != 0) continue;
    const std::string groupList = "usage: ranvik " + group + "COMMAND ARGUMENTS...\n\n" + CommandList(group);
    if (words.size() == 1) return ShowText(groupList, stderr, kUsageError);
    if (IsHelp(words[1])) return ShowText(groupList, stdout, 0);
    return UnknownCommand(group, words[1], groupList);
  }
  return UnknownCommand("", words[0], "usage: ranvik COMMAND ARGUMENTS...   (ranvik --help lists the commands)\n");
}

}  // namespace
}  // namespace ranvik_cli

int main(int argc, char** argv) {
  platform::UseBinaryStandardStreams();  // lines end in '\n' on every platform
  ranvik_cli::TakeTheEnvironmentsLocale();
  // A write beyond the file size limit fails and is reported, its temporary file removed.
  platform::FailWritesBeyondFileSizeLimit();
  // Memory that runs out is a failure like any other: the output file of a
  // write under way has removed itself on the way here.
  try {
    std::vector<std::u16string> arguments;
    const ranvik::Status split = platform::CommandLineArguments(argc, argv, &arguments);
    if (!split.ok()) {
      std::fprintf(stderr, "ranvik: %s\n", split.message().c_str());
      return ranvik_cli::kFailure;
    }
    std::vector<std::string> words;
    for (size_t i = 1; i < arguments.size(); ++i) words.push_back(platform::Utf8FromUtf16(arguments[i]));
    return ranvik_cli::Main(words);
  } catch (const std::bad_alloc&) {
    std::fputs("ranvik: not enough memory\n", stderr);
    return ranvik_cli::kFailure;
  }
}
