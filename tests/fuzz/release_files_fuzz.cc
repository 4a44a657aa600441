// Arbitrary bytes as a release manifest and as a full copy, as a client
// fetches them: both decoders must refuse or accept without reading beyond
// the input, and what they accept must survive its own encoding unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "format/full_copy.h"
#include "format/release_manifest.h"

namespace {

void CheckManifest(const std::string& text) {
  std::vector<ranvik::ManifestEntry> entries;
  if (!ranvik::DecodeManifest(text, &entries).ok()) return;
  std::vector<ranvik::ManifestEntry> again;
  if (!ranvik::DecodeManifest(ranvik::EncodeManifest(entries), &again).ok()) abort();
  if (again.size() != entries.size()) abort();
  for (size_t k = 0; k < entries.size(); ++k) {
    const ranvik::ManifestEntry& a = entries[k];
    const ranvik::ManifestEntry& b = again[k];
    if (a.version != b.version || a.records != b.records || a.size != b.size || a.sha256 != b.sha256 ||
        a.fullPath != b.fullPath || a.fullSize != b.fullSize) {
      abort();
    }
  }
}

void CheckFullCopy(const std::string& fullCopy) {
  std::string database;
  if (!ranvik::DecodeFullCopy(fullCopy, &database).ok()) return;
  std::string encoded;
  std::string decoded;
  if (!ranvik::EncodeFullCopy(database, &encoded).ok() || !ranvik::DecodeFullCopy(encoded, &decoded).ok()) abort();
  if (decoded != database) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  CheckManifest(input);
  CheckFullCopy(input);
  return 0;
}
