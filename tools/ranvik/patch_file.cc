#include "tools/ranvik/patch_file.h"

#include "tools/ranvik/cli.h"
#include "tools/ranvik/standard_streams.h"

namespace ranvik_cli {

bool LoadPatch(const std::string& path, ranvik::Patch* patch, std::string* fileBytes, std::string* error) {
  if (!ReadInputFile(path, fileBytes, error)) return false;
  const ranvik::Status read = ranvik::ReadPatch(*fileBytes, patch);
  if (read.ok()) return true;
  *error = read.Within(InputName(path) + ": no valid patch").message();
  return false;
}

}  // namespace ranvik_cli
