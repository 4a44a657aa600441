#include "tools/ranvik/patch_file.h"

#include "tools/ranvik/cli.h"
#include "tools/ranvik/standard_streams.h"

namespace ranvik_cli {

namespace {

bool Refused(const std::string& path, const ranvik::Status& read, std::string* error) {
  if (read.ok()) return false;
  *error = read.Within(InputName(path) + ": no valid patch").message();
  return true;
}

}  // namespace

bool LoadPatch(const std::string& path, ranvik::Patch* patch, std::string* fileBytes, std::string* error) {
  // Standard input cannot be looked at twice: it is read whole, within the
  // bound of every input.
  if (IsStandardStream(path)) {
    return ReadInputFile(path, fileBytes, error) && !Refused(path, ranvik::ReadPatch(*fileBytes, patch), error);
  }
  // The header says how long the file can be, so a file that is no patch is
  // refused before it is read whole.
  std::string start;
  uint64_t size = 0;
  ranvik::PatchHeader header;
  if (!ReadInputStart(path, ranvik::kPatchHeaderSize + ranvik::kPatchPropertiesSize, &start, &size, error) ||
      Refused(path, ranvik::ReadPatchHeader(start, size, &header), error) ||
      !ReadInputFile(path, fileBytes, error)) {
    return false;
  }
  return !Refused(path, ranvik::ReadPatch(*fileBytes, patch), error);
}

}  // namespace ranvik_cli
