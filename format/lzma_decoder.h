// An LZMA SDK decoder whose probabilities are freed on every way out of the
// function that holds it, an exception of a growing output included. One
// thread at a time.
#ifndef RANVIK_FORMAT_LZMA_DECODER_H_
#define RANVIK_FORMAT_LZMA_DECODER_H_

#include "LzmaDec.h"
#include "format/lzma_allocator.h"

namespace ranvik {

class LzmaDecoder {
 public:
  LzmaDecoder() { LzmaDec_Construct(&decoder_); }
  ~LzmaDecoder() { LzmaDec_FreeProbs(&decoder_, MallocAllocator()); }
  LzmaDecoder(const LzmaDecoder&) = delete;
  LzmaDecoder& operator=(const LzmaDecoder&) = delete;
  CLzmaDec* get() { return &decoder_; }

 private:
  CLzmaDec decoder_;
};

}  // namespace ranvik

#endif  // RANVIK_FORMAT_LZMA_DECODER_H_
