/*
 * Adds a third, rounded down, and 256 to the payload size: 1000 gives 1589.
 */
#include "format/stream_capacity.h"

namespace ranvik {

size_t StreamCapacity(size_t payloadSize) { return payloadSize + payloadSize / 3 + 256; }

}  // namespace ranvik
