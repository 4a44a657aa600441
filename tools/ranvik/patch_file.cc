#include "tools/ranvik/patch_file.h"

#include "tools/ranvik/cli.h"
#include "tools/ranvik/standard_streams.h"

namespace ranvik_cli {

namespace {

ranvik::Status NoPatch(const std::string& path, const ranvik::Status& read) {
  return read.Within(InputName(path) + ": no valid patch");
}

}  // namespace

ranvik::Status LoadPatch(const std::string& path, ranvik::Patch* patch, std::string* fileBytes) {
  // Standard input cannot be looked at twice: it is read whole, within the
  // bound of every input. Otherwise the header says how long the file can
  // be, so that a file that is no patch is refused before it is read whole.
  if (!IsStandardStream(path)) {
    std::string start;
    uint64_t size = 0;
    ranvik::PatchHeader header;
    RANVIK_RETURN_IF_ERROR(ReadInputStart(path, ranvik::kPatchHeaderSize + ranvik::kPatchPropertiesSize, &start, &size));
    RANVIK_RETURN_IF_ERROR(NoPatch(path, ranvik::ReadPatchHeader(start, size, &header)));
  }
  RANVIK_RETURN_IF_ERROR(ReadInputFile(path, fileBytes));
  return NoPatch(path, ranvik::ReadPatch(*fileBytes, patch));
}

}  // namespace ranvik_cli
