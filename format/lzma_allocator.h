// The allocator handed to the LZMA SDK's encoder and decoder: malloc and free,
// and no block for a size of 0. Stateless, so safe from any thread.
#ifndef RANVIK_FORMAT_LZMA_ALLOCATOR_H_
#define RANVIK_FORMAT_LZMA_ALLOCATOR_H_

#include "7zTypes.h"

namespace ranvik {

ISzAlloc* MallocAllocator();

}  // namespace ranvik

#endif  // RANVIK_FORMAT_LZMA_ALLOCATOR_H_
