// The known name that a mistyped one most likely meant, for "did you mean"
// hints after an unknown command, subcommand or option.
#ifndef RANVIK_TOOLS_RANVIK_NEAREST_NAME_H_
#define RANVIK_TOOLS_RANVIK_NEAREST_NAME_H_

#include <string>
#include <vector>

namespace ranvik_cli {

// The name of `known` closest to `given` in edits (a character inserted,
// removed, replaced, or two neighbours swapped), or "" when even the closest
// needs more edits than a slip of the fingers: one per three characters, and
// at least one. The first of equally close names wins.
std::string NearestName(const std::string& given, const std::vector<std::string>& known);

// ` (did you mean "PREFIXNAME"?)`, or "" when no name is near.
std::string DidYouMean(const std::string& given, const std::vector<std::string>& known, const std::string& prefix = "");

}  // namespace ranvik_cli

#endif  // RANVIK_TOOLS_RANVIK_NEAREST_NAME_H_
