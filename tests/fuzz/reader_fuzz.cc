// Arbitrary bytes as a database file: the reader must stay inside the file
// whatever the header, index and records say, and a lookup by address must
// give the record that the plain binary search over the file's index gives.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "database/little_endian.h"
#include "database/ranvik_reader.h"
#include "platform/utf.h"
#include "tests/fuzz/fuzz_file.h"
#include "tests/support/plain_index_search.h"

namespace {

// Touches every byte of a text so that a read past the file shows.
size_t Touch(const ranvik::LocateResult* record) {
  return std::strlen(record->country) + std::strlen(record->area) + record->startIP + record->endIP;
}

// Stops the run when Locate and the plain search disagree on `address`.
void CheckLocate(ranvik::RanvikReader* reader, const uint8_t* data, size_t size, uint32_t address) {
  const ranvik::LocateResult found = *reader->Locate(address);
  const ranvik::LocateResult* expected = reader->GetRecord(ranvik_test::PlainIndexSearch(data, size, address));
  if (found.startIP != expected->startIP || found.endIP != expected->endIP || found.country != expected->country ||
      found.area != expected->area) {
    std::abort();
  }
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
    // Every 4 bytes of the input as an address, each with its neighbours:
    // that takes in the start IPs of the index entries wherever they lie.
    for (size_t at = 0; at + 4 <= size && at < 4096; ++at) {
      const uint32_t address = ranvik::LoadLE32(data + at);
      for (uint32_t near : {address - 1, address, address + 1}) CheckLocate(&reader, data, size, near);
    }
  }
  for (uint32_t address : {0u, 0x7F000001u, 0x80000000u, 0xFFFFFFFFu}) sink = sink + Touch(reader.Locate(address));
  for (const char* text : {"1.2.3.4", "255.255.255.255", "", "300.1.1.1"}) sink = sink + Touch(reader.Locate(text));
  (void)sink;
  return 0;
}
