// The version that clients should hold, read from the publisher's
// versions.txt: the ini file's section [versions], whose one line (in a
// hand-written file, the largest of its lines as unsigned numbers) is the
// version, written as every version's name is (release_names.h). A line of
// version 0, a database whose version record holds no date, names no release.
#ifndef RANVIK_FORMAT_TARGET_VERSION_H_
#define RANVIK_FORMAT_TARGET_VERSION_H_

#include <cstdint>
#include <string>

#include "platform/status.h"

namespace ranvik {

// Sets *target from the bytes of versions.txt; Corruption, naming `url`,
// when the section names no version.
Status ReadTargetVersion(const std::string& versionsTxt, const std::string& url, uint32_t* target);

}  // namespace ranvik

#endif  // RANVIK_FORMAT_TARGET_VERSION_H_
