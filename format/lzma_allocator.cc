/*
 * Backs the LZMA SDK's allocation callbacks with malloc and free through one static table that
 * every caller shares.
 */
#include "format/lzma_allocator.h"

#include <cstdlib>

namespace ranvik {
namespace {

void* Allocate(ISzAllocPtr, size_t size) { return size == 0 ? nullptr : std::malloc(size); }
void Release(ISzAllocPtr, void* block) { std::free(block); }

ISzAlloc allocator = {Allocate, Release};

}  // namespace

ISzAlloc* MallocAllocator() { return &allocator; }

}  // namespace ranvik
