// One run of the patch generator: pairs two databases and, when they qualify
// (both valid with their index inside the file, different versions, and a
// walk within the bounds that their sizes set), writes the patch from the
// older (smaller version number) to the newer into the working folder.
#ifndef RANVIK_GENERATOR_PATCH_GENERATOR_H_
#define RANVIK_GENERATOR_PATCH_GENERATOR_H_

#include "platform/status.h"

namespace ranvik {

class PatchGenerator {
 public:
  // Ok when the pair qualified and its patch file was written; otherwise why
  // not (a database that could not be opened says why in the open's words).
  Status DiffDatabases(const char16_t* firstPath, const char16_t* secondPath);
};

}  // namespace ranvik

#endif  // RANVIK_GENERATOR_PATCH_GENERATOR_H_
