/*
 * Builds each path by plain appending, so the folder must bring its separator: "pub/" gives
 * "pub/dat", but "pub" would give "pubdat".
 */
#include "publisher/release_paths.h"

#include "platform/platform.h"

namespace ranvik {

ReleasePaths PathsBeside(const std::u16string& programFolder) {
  ReleasePaths paths;
  paths.datFolder = programFolder + u"dat";
  paths.webFolder = programFolder + u"web";
  paths.listFile = programFolder + u"versions.ini";
  paths.publishedList = paths.webFolder + platform::kPathSeparator + u"versions.txt";
  paths.generator = programFolder + platform::ProgramFileName(u"Difforge");
  return paths;
}

}  // namespace ranvik
