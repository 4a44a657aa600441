// A hint to the processor to fetch the cache line of an address that will be
// read soon. It never faults, whatever the address, and where the compiler
// offers no such hint it does nothing.
#ifndef RANVIK_PLATFORM_PREFETCH_H_
#define RANVIK_PLATFORM_PREFETCH_H_

namespace platform {

inline void Prefetch(const void* address) {
#if defined(__GNUC__)
  __builtin_prefetch(address);
#else
  (void)address;
#endif
}

}  // namespace platform

#endif  // RANVIK_PLATFORM_PREFETCH_H_
