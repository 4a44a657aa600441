// A patch file read from disk and checked by the patch decoder.
#ifndef RANVIK_TOOLS_RANVIK_PATCH_FILE_H_
#define RANVIK_TOOLS_RANVIK_PATCH_FILE_H_

#include <string>

#include "format/patch_format.h"

namespace ranvik_cli {

// Header checked, stream decoded; *fileBytes holds the whole file. Fails
// with "PATH: reason".
ranvik::Status LoadPatch(const std::string& path, ranvik::Patch* patch, std::string* fileBytes);

}  // namespace ranvik_cli

#endif  // RANVIK_TOOLS_RANVIK_PATCH_FILE_H_
