/*
 * Moves the record area's buffer into the result and appends each pool's bytes, so the record
 * area's size must be read before the call.
 */
#include "generator/patch_payload.h"

namespace ranvik {

std::vector<uint8_t> AssemblePayload(std::vector<uint8_t>* recordArea, const StringPool& countryPool,
                                     const StringPool& areaPool) {
  std::vector<uint8_t> payload = std::move(*recordArea);
  recordArea->clear();
  for (const PoolBytes pool : {countryPool.GetBytes(), areaPool.GetBytes()}) {
    payload.insert(payload.end(), pool.data, pool.data + pool.size);
  }
  return payload;
}

}  // namespace ranvik
