/*
 * Translates the internal status kinds into the numbers that C callers see. RunGuarded calls it
 * last, after exceptions have become statuses, so a failure of any origin passes through this one
 * switch.
 */
#include "client/c_interface.h"

namespace ranvik {

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new Status code that lacks a line here.
int32_t ErrorValueOf(Status::Code code) {
  switch (code) {
    case Status::Code::kOk: return RANVIK_OK;
    case Status::Code::kNotFound: return RANVIK_ERROR_NOT_FOUND;
    case Status::Code::kIoError: return RANVIK_ERROR_IO;
    // Corruption can mean a bad patch here because OpenDatabaseFile has already turned a corrupt
    // database into kNotADatabase.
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
    case Status::Code::kUnsigned: return RANVIK_ERROR_UNSIGNED;
    case Status::Code::kUnknownKey: return RANVIK_ERROR_UNKNOWN_KEY;
    case Status::Code::kBadSignature: return RANVIK_ERROR_BAD_SIGNATURE;
    case Status::Code::kOlderRelease: return RANVIK_ERROR_OLDER_RELEASE;
    case Status::Code::kStalePublication: return RANVIK_ERROR_STALE_PUBLICATION;
    case Status::Code::kCancelled: return RANVIK_ERROR_CANCELLED;
  }
  // Reached only by a value that matches no case.
  return RANVIK_ERROR_INTERNAL;
}

}  // namespace ranvik
