#include "client/c_interface.h"

namespace ranvik {

int32_t ErrorValueOf(Status::Code code) {
  switch (code) {
    case Status::Code::kOk: return RANVIK_OK;
    case Status::Code::kNotFound: return RANVIK_ERROR_NOT_FOUND;
    case Status::Code::kIoError: return RANVIK_ERROR_IO;
    case Status::Code::kCorruption: return RANVIK_ERROR_BAD_PATCH;
    case Status::Code::kInvalidArgument: return RANVIK_ERROR_INVALID_ARGUMENT;
    case Status::Code::kTooLarge: return RANVIK_ERROR_TOO_LARGE;
    case Status::Code::kOutOfMemory: return RANVIK_ERROR_OUT_OF_MEMORY;
    case Status::Code::kNotADatabase: return RANVIK_ERROR_NOT_A_DATABASE;
    case Status::Code::kWrongRelease: return RANVIK_ERROR_PATCH_MISMATCH;
    case Status::Code::kWrongResult: return RANVIK_ERROR_RESULT_MISMATCH;
    case Status::Code::kNetwork: return RANVIK_ERROR_NETWORK;
    case Status::Code::kBadPublication: return RANVIK_ERROR_BAD_PUBLICATION;
    case Status::Code::kTryLater: return RANVIK_ERROR_TRY_LATER;
    case Status::Code::kInternal: return RANVIK_ERROR_INTERNAL;
  }
  return RANVIK_ERROR_INTERNAL;
}

}  // namespace ranvik
