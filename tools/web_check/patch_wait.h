// Waiting for the generators of a program folder. Each generator of a patch
// between two archives holds the lock file of their pair from its start to
// its end (format/program_folder.h), so a patch being made is told from one
// that is missing by that lock, and its end is awaited on it.
//
// The lock is the system's, so a generator that was killed holds it no more.
// Free functions; they read the folders and take the pair locks only to look.
#ifndef RANVIK_TOOLS_WEB_CHECK_PATCH_WAIT_H_
#define RANVIK_TOOLS_WEB_CHECK_PATCH_WAIT_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/status.h"

namespace ranvik {

// Whether a generator of the patch between the two versions is at work in
// `programFolder` (which ends with its separator) now.
bool IsBeingMade(const std::u16string& programFolder, uint32_t olderVersion, uint32_t newerVersion);

// Waits until every generator at work in the program folder has ended.
Status WaitForGenerators(const std::u16string& programFolder);

// How long a generator that was just started may take to be seen at work,
// in seconds, before its patch counts as not being made.
constexpr double kGeneratorStartPatience = 10;

// Waits for the patches of `pairs` (older version first), whose generators
// were started just now: each until it is in its patch folder, or its
// generator has ended without it, or no generator was at work within
// kGeneratorStartPatience. Fails naming the patches that were not made.
Status WaitForPatches(const std::u16string& programFolder, const std::vector<std::pair<uint32_t, uint32_t>>& pairs);

}  // namespace ranvik

#endif  // RANVIK_TOOLS_WEB_CHECK_PATCH_WAIT_H_
