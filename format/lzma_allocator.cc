#include "format/lzma_allocator.h"

#include <cstdlib>

namespace ranvik {
namespace {

void* Allocate(void*, size_t size) { return size == 0 ? nullptr : std::malloc(size); }
void Release(void*, void* block) { std::free(block); }

ISzAlloc allocator = {Allocate, Release};

}  // namespace

ISzAlloc* MallocAllocator() { return &allocator; }

}  // namespace ranvik
