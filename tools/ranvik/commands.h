// The subcommands of the ranvik tool, each defined in the file of its group.
#ifndef RANVIK_TOOLS_RANVIK_COMMANDS_H_
#define RANVIK_TOOLS_RANVIK_COMMANDS_H_

#include "tools/ranvik/cli.h"

namespace ranvik_cli {

extern const Command kBuildCommand;  // build_command.cc

extern const Command kInfoCommand;  // database_commands.cc
extern const Command kLookupCommand;
extern const Command kDumpCommand;

extern const Command kDiffCommand;  // diff_command.cc

extern const Command kPatchInfoCommand;  // patch_commands.cc
extern const Command kPatchDumpCommand;
extern const Command kPatchPayloadCommand;

extern const Command kPatchApplyCommand;  // patch_apply_commands.cc
extern const Command kPatchVerifyCommand;

extern const Command kInitCommand;  // init_command.cc

extern const Command kReleaseCommand;  // release_command.cc

extern const Command kUpdateCommand;  // update_command.cc
extern const Command kWebCheckCommand;  // web_commands.cc
extern const Command kWebPushCommand;
extern const Command kWebWithdrawCommand;
extern const Command kKeyGenerateCommand;

}  // namespace ranvik_cli

#endif  // RANVIK_TOOLS_RANVIK_COMMANDS_H_
