#include "format/decode_stream.h"

#include <algorithm>

#include "format/lzma_decoder.h"

namespace ranvik {
namespace {

// The output's first room; it doubles whenever the stream fills it.
constexpr size_t kFirstRoom = size_t{1} << 16;

}  // namespace

bool DecodeStream(const uint8_t* properties, const uint8_t* stream, size_t streamLength, size_t mostBytes,
                  std::vector<uint8_t>* out) {
  out->clear();
  LzmaDecoder state;
  CLzmaDec& decoder = *state.get();
  if (LzmaDec_AllocateProbs(&decoder, properties, LZMA_PROPS_SIZE, MallocAllocator()) != SZ_OK) return false;
  // The decoder's window is the output itself, as in the SDK's one-call
  // LzmaDecode. The window never wraps (its position only grows), so every
  // match reaches back by its distance from the current position alone, and
  // the window may move to a larger buffer between two calls.
  out->resize(std::min(mostBytes, kFirstRoom));
  decoder.dic = out->data();
  decoder.dicBufSize = out->size();
  LzmaDec_Init(&decoder);
  size_t consumed = 0;
  bool whole = false;
  for (;;) {
    SizeT inLength = streamLength - consumed;
    ELzmaStatus status;
    // In the last room that it may have, the stream must end where the room does, or sooner.
    const ELzmaFinishMode finish = out->size() == mostBytes ? LZMA_FINISH_END : LZMA_FINISH_ANY;
    const SRes result = LzmaDec_DecodeToDic(&decoder, out->size(), stream + consumed, &inLength, finish, &status);
    consumed += inLength;
    if (result != SZ_OK) break;
    if (status == LZMA_STATUS_FINISHED_WITH_MARK) {
      whole = consumed == streamLength;
      break;
    }
    // A stream that stops before the room is full is cut short; one that
    // fills all the room it may have holds more than it may.
    if (decoder.dicPos < out->size() || out->size() == mostBytes) break;
    out->resize(out->size() <= mostBytes / 2 ? out->size() * 2 : mostBytes);
    decoder.dic = out->data();
    decoder.dicBufSize = out->size();
  }
  out->resize(decoder.dicPos);
  return whole;
}

}  // namespace ranvik
