// ranvik: the operator's tool over databases and patches. Finds the
// subcommand, parses its arguments and runs it.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/standard_streams.h"
#include "platform/utf.h"
#include "tools/ranvik/commands.h"

namespace ranvik_cli {
namespace {

const Command* const kCommands[] = {
    &kBuildCommand,     &kInfoCommand,        &kLookupCommand,     &kDumpCommand,         &kPatchInfoCommand,
    &kPatchDumpCommand, &kPatchVerifyCommand, &kPatchApplyCommand, &kPatchPayloadCommand,
};

bool IsHelp(const std::string& argument) { return argument == "--help" || argument == "-h"; }

std::string CommandUsage(const Command& command) {
  return std::string("usage: ranvik ") + command.name + " " + command.usage + "\n";
}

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

int ShowText(const std::string& text, FILE* stream, int status) {
  std::fputs(text.c_str(), stream);
  return status;
}

// Splits the subcommand's words into positional arguments and options.
bool ParseArguments(const Command& command, const std::vector<std::string>& words, Arguments* arguments,
                    std::string* error) {
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word.compare(0, 2, "--") != 0 || word.size() == 2) {
      arguments->positional.push_back(word);
      continue;
    }
    const size_t equals = word.find('=');
    const std::string name = word.substr(0, equals);
    bool known = false;
    for (const std::string& option : command.valueOptions) known = known || option == name;
    if (!known) {
      *error = "unknown option " + name;
      return false;
    }
    if (equals != std::string::npos) {
      arguments->options[name] = word.substr(equals + 1);
    } else if (i + 1 < words.size()) {
      arguments->options[name] = words[++i];
    } else {
      *error = name + " needs a value";
      return false;
    }
  }
  const size_t count = arguments->positional.size();
  if (count < command.minArguments || count > command.maxArguments) {
    *error = "wrong number of arguments";
    return false;
  }
  return true;
}

int RunCommand(const Command& command, const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    if (IsHelp(word))
      return ShowText(CommandUsage(command) + command.summary + ".\n\n" + command.description, stdout, 0);
  }
  Arguments arguments;
  std::string error;
  if (!ParseArguments(command, words, &arguments, &error)) {
    return ShowText("ranvik " + std::string(command.name) + ": " + error + "\n" + CommandUsage(command), stderr,
                    kUsageError);
  }
  return command.run(arguments);
}

int Main(const std::vector<std::string>& words) {
  const std::string overview = "usage: ranvik COMMAND ARGUMENTS...   (ranvik COMMAND --help for more)\n\n" +
                               CommandList("") +
                               "\nTexts are shown in the terminal's character set; errors go to standard\n"
                               "error, with exit status 1 (2 for a wrong call).\n";
  if (words.empty()) return ShowText(overview, stderr, kUsageError);
  if (IsHelp(words[0])) return ShowText(overview, stdout, 0);
  for (const Command* command : kCommands) {
    // A name of two words ("patch apply") takes two words of the call.
    const std::string name = command->name;
    const size_t taken = name.find(' ') == std::string::npos ? 1 : 2;
    if (words.size() < taken) continue;
    const std::string called = taken == 1 ? words[0] : words[0] + " " + words[1];
    if (called == name) return RunCommand(*command, std::vector<std::string>(words.begin() + taken, words.end()));
  }
  if (words[0] == "patch") {
    const std::string patchList = "usage: ranvik patch COMMAND ARGUMENTS...\n\n" + CommandList("patch ");
    const bool help = words.size() > 1 && IsHelp(words[1]);
    return ShowText(patchList, help ? stdout : stderr, help ? 0 : kUsageError);
  }
  return ShowText("ranvik: unknown command \"" + words[0] + "\"\n\n" + overview, stderr, kUsageError);
}

}  // namespace
}  // namespace ranvik_cli

int main(int argc, char** argv) {
  platform::UseBinaryStandardStreams();  // lines end in '\n' on every platform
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
