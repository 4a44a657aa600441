// The uncompressed payload of a patch: the record area, then the bytes of the
// country pool, then those of the area pool, back to back.
#ifndef RANVIK_GENERATOR_PATCH_PAYLOAD_H_
#define RANVIK_GENERATOR_PATCH_PAYLOAD_H_

#include <cstdint>
#include <vector>

#include "generator/string_pool.h"

namespace ranvik {

// Takes over the record area's bytes rather than copying them; *recordArea is
// left empty.
std::vector<uint8_t> AssemblePayload(std::vector<uint8_t>* recordArea, const StringPool& countryPool,
                                     const StringPool& areaPool);

}  // namespace ranvik

#endif  // RANVIK_GENERATOR_PATCH_PAYLOAD_H_
