// The release date that a version record's area text begins with, as a
// version number: year * 10000 + month * 100 + day, modulo 2^32.
//
// Two forms are read, with the scanning rules of sscanf: the written form
// "%d年%d月%d日" (the three characters as GBK bytes), then the compact form
// "%4d%2d%2d". White space before each number is skipped and whatever follows
// the third number is ignored. Numbers are not range-checked; they wrap
// modulo 2^32 instead of overflowing. No readable date gives 0.
#ifndef RANVIK_DATABASE_RELEASE_DATE_H_
#define RANVIK_DATABASE_RELEASE_DATE_H_

#include <cstdint>

namespace ranvik {

uint32_t VersionFromDateText(const char* areaText);

}  // namespace ranvik

#endif  // RANVIK_DATABASE_RELEASE_DATE_H_
