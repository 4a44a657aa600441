// The records that a database reader hands out, and what it tells of its file.
#ifndef RANVIK_DATABASE_LOCATE_RESULT_H_
#define RANVIK_DATABASE_LOCATE_RESULT_H_

#include <cstdint>

namespace ranvik {

// One database record. The texts are NUL-terminated GBK byte strings inside
// the bytes of the database that it was read from (or one static empty
// text), usable for as long as those bytes are kept.
struct LocateResult {
  uint32_t startIP;
  uint32_t endIP;
  const char* country;
  const char* area;
};

struct DatabaseInfo {
  uint32_t recordCount;
  uint32_t version;  // year * 10000 + month * 100 + day; 0 when no date was read
};

}  // namespace ranvik

#endif  // RANVIK_DATABASE_LOCATE_RESULT_H_
