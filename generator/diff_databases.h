// One run of the patch generator: pairs two databases and, when they qualify
// (both valid with their index inside the file, different versions, and a
// walk within the bounds that their sizes set), writes the patch from the
// older (smaller version number) to the newer into the working folder.
#ifndef RANVIK_GENERATOR_DIFF_DATABASES_H_
#define RANVIK_GENERATOR_DIFF_DATABASES_H_

#include <string>

#include "platform/status.h"

namespace ranvik {

// Ok when the pair qualified and its patch file was written; otherwise why
// not: a file that the reader refuses (its reason: Corruption for a rule
// that it breaks, TooLarge, NotFound, IOError), two of the same version (InvalidArgument), a walk beyond its bounds
// (TooLarge), memory that ran out (OutOfMemory) or the write's failure.
Status DiffDatabases(const std::u16string& firstPath, const std::u16string& secondPath);

}  // namespace ranvik

#endif  // RANVIK_GENERATOR_DIFF_DATABASES_H_
