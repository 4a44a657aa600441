// The abstract record source and the records it hands out.
#ifndef RANVIK_DATABASE_LOCATE_BASE_H_
#define RANVIK_DATABASE_LOCATE_BASE_H_

#include <cstdint>

namespace ranvik {

// One database record. The texts are NUL-terminated GBK byte strings owned by
// the record source; they stay usable until the source is destroyed.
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

// A source of records by record number (counted from 1) or by address. Each
// lookup overwrites the record that the previous lookup returned. Sources are
// destroyed through their own type, never through this interface.
class LocateBase {
 public:
  virtual const LocateResult* GetRecord(uint32_t recordNumber) = 0;
  virtual const LocateResult* Locate(const char* dottedText) = 0;
  virtual const LocateResult* Locate(uint32_t address) = 0;

 protected:
  ~LocateBase() = default;
};

}  // namespace ranvik

#endif  // RANVIK_DATABASE_LOCATE_BASE_H_
