/*
 * Sorts a subcommand's words into positional arguments, flags and options with values, guided by
 * the lists in its Command. ParseArguments walks the words from left to right and hands each
 * option to ReadOption, which may also consume the word after it. CountsFit runs once all words
 * are read, since options may stand among the arguments. Help or the first error ends the walk at
 * once and leaves *arguments partly filled.
 */
#include "tools/ranvik/options.h"

#include <algorithm>

#include "tools/ranvik/nearest_name.h"
#include "tools/ranvik/standard_streams.h"

namespace ranvik_cli {
namespace {

struct ShortOption {
  const char* letter;
  const char* name;
};
// Short options are matched as whole words, so they cannot be joined: "-fq" is unknown.
const ShortOption kShortOptions[] = {{"-f", "--force"}, {"-q", "--quiet"}};

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The long name of an option word: "-f" gives "--force".
std::string LongName(const std::string& word) {
  for (const ShortOption& option : kShortOptions) {
    if (word == option.letter) return option.name;
  }
  return word;
}

// A lone "-" is an argument; "--" passes as an option here and is picked out by ParseArguments.
bool IsOption(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

ranvik::Status Wrong(const std::string& reason) { return ranvik::Status::InvalidArgument("", reason); }

// Reads the option at words[*i] into *arguments, taking its value from the
// next word where it has one; fails with the reason.
ranvik::Status ReadOption(const Command& command, const std::vector<std::string>& words, size_t* i,
                          Arguments* arguments) {
  const std::string& word = words[*i];
  // Only long options split at '=', and only at the first one: "--key=a=b" gives the value "a=b".
  // Without a split, npos makes substr take the whole word.
  const size_t equals = word.compare(0, 2, "--") == 0 ? word.find('=') : std::string::npos;
  const std::string given = word.substr(0, equals);
  const std::string name = LongName(given);
  if (Contains(command.flagOptions, name)) {
    if (equals != std::string::npos) return Wrong(name + " takes no value");
    arguments->flags.insert(name);
    return ranvik::Status::OK();
  }
  if (!Contains(command.valueOptions, name)) {
    std::vector<std::string> known = command.valueOptions;
    known.insert(known.end(), command.flagOptions.begin(), command.flagOptions.end());
    // ParseArguments handles --help itself, so it is in neither list and is added for the hint.
    known.push_back("--help");
    return Wrong("unknown option " + given + DidYouMean(given, known));
  }
  if (equals != std::string::npos) {
    arguments->options[name] = word.substr(equals + 1);
  } else if (*i + 1 < words.size()) {
    // The next word is taken whatever it looks like, even "--" or another option. Advancing *i
    // keeps the caller from reading it again.
    arguments->options[name] = words[++*i];
  } else {
    return Wrong(name + " needs a value");
  }
  // For a repeated option, `options` holds the last value and `allValues` holds them all in order.
  arguments->allValues[name].push_back(arguments->options[name]);
  return ranvik::Status::OK();
}

ranvik::Status CountsFit(const Command& command, const Arguments& arguments) {
  const size_t count = arguments.positional.size();
  if (count < command.minArguments || count > command.maxArguments) {
    return Wrong("wrong number of arguments: " + std::to_string(count) + " given");
  }
  // The arguments may be fewer than the file inputs when some are optional; min keeps the range
  // below within the vector.
  const size_t inputs = std::min(count, command.fileInputs);
  if (std::count_if(arguments.positional.begin(), arguments.positional.begin() + inputs, IsStandardStream) > 1) {
    return Wrong("only one input can be - (standard input)");
  }
  return ranvik::Status::OK();
}

}  // namespace

Parsed ParseArguments(const Command& command, const std::vector<std::string>& words, Arguments* arguments,
                      ranvik::Status* wrong) {
  arguments->command = &command;
  bool optionsEnded = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (optionsEnded || !IsOption(word)) {
      arguments->positional.push_back(word);
    } else if (word == "--") {
      optionsEnded = true;
    } else if (word == "--help" || word == "-h") {
      // Returns before the counts are checked, so help needs no arguments; a wrong option earlier
      // in the line is still reported instead.
      return Parsed::kHelp;
    } else if (!(*wrong = ReadOption(command, words, &i, arguments)).ok()) {
      return Parsed::kWrong;
    }
  }
  *wrong = CountsFit(command, *arguments);
  return wrong->ok() ? Parsed::kRun : Parsed::kWrong;
}

}  // namespace ranvik_cli
