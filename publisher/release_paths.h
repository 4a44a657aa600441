// The files and folders of a program folder, beside the programs: dat/ with
// the archived releases, web/ with what is published, the version list and
// its published copy, and the generator. Dropshelf builds them from its own
// folder, and the operator's tool from the folder it is given, so that both
// name every file alike. Pure functions; safe from any thread.
#ifndef RANVIK_PUBLISHER_RELEASE_PATHS_H_
#define RANVIK_PUBLISHER_RELEASE_PATHS_H_

#include <string>

namespace ranvik {

struct ReleasePaths {
  std::u16string datFolder;
  std::u16string webFolder;
  std::u16string listFile;       // versions.ini
  std::u16string publishedList;  // web/versions.txt
  std::u16string generator;      // Difforge, by its platform's file name
};

// `programFolder` ends with its separator; every path begins with it as it stands.
ReleasePaths PathsBeside(const std::u16string& programFolder);

}  // namespace ranvik

#endif  // RANVIK_PUBLISHER_RELEASE_PATHS_H_
