// Arbitrary bytes as a database file: the reader must stay inside the file
// whatever the header, index and records say.
#include <cstdint>
#include <cstring>

#include "database/ranvik_reader.h"
#include "platform/utf.h"
#include "tests/fuzz/fuzz_file.h"

namespace {

// Touches every byte of a text so that a read past the file shows.
size_t Touch(const ranvik::LocateResult* record) {
  return std::strlen(record->country) + std::strlen(record->area) + record->startIP + record->endIP;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string path = platform::Utf16FromUtf8(ranvik_fuzz::WriteInput("input.dat", data, size));
  ranvik::RanvikReader reader(path.c_str());
  volatile size_t sink = reader.GetInfo().version;
  if (reader.IsValid()) {
    const uint32_t count = reader.GetInfo().recordCount;
    const uint32_t bound = count < 4096 ? count : 4096;
    for (uint32_t k = 0; k <= bound + 1; ++k) sink = sink + Touch(reader.GetRecord(k));
    sink = sink + Touch(reader.GetRecord(count)) + Touch(reader.GetRecord(count + 1));
  }
  for (uint32_t address : {0u, 0x7F000001u, 0x80000000u, 0xFFFFFFFFu}) sink = sink + Touch(reader.Locate(address));
  for (const char* text : {"1.2.3.4", "255.255.255.255", "", "300.1.1.1"}) sink = sink + Touch(reader.Locate(text));
  (void)sink;
  return 0;
}
