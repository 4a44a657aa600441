// Arbitrary bytes as a database file: the reader must stay inside the file
// whatever the header, index and records say, and a lookup by address must
// give the record that the plain binary search over the file's index gives.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "database/little_endian.h"
#include "database/ranvik_reader.h"
#include "platform/utf.h"
#include "tests/fuzz/fuzz_file.h"
#include "tests/support/plain_index_search.h"

namespace {

// Touches every byte of a text so that a read past the file shows.
size_t Touch(const ranvik::LocateResult& record) {
  return std::strlen(record.country) + std::strlen(record.area) + record.startIP + record.endIP;
}

// Stops the run when Locate and the plain search disagree on `address`.
void CheckLocate(const ranvik::RanvikReader& reader, const uint8_t* data, size_t size, uint32_t address) {
  const ranvik::LocateResult found = reader.Locate(address);
  const ranvik::LocateResult expected = reader.GetRecord(ranvik_test::PlainIndexSearch(data, size, address));
  if (found.startIP != expected.startIP || found.endIP != expected.endIP || found.country != expected.country ||
      found.area != expected.area) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string path = platform::Utf16FromUtf8(ranvik_fuzz::WriteInput("input.dat", data, size));
  std::unique_ptr<ranvik::RanvikReader> reader;
  const ranvik::Status opened = ranvik::RanvikReader::Open(path, ranvik::FileAccess::kMap, &reader);
  // The same bytes in memory give the same answer, and every refusal says why.
  std::unique_ptr<ranvik::RanvikReader> inMemory;
  const ranvik::Status fromMemory =
      ranvik::RanvikReader::OpenBytes(std::string(reinterpret_cast<const char*>(data), size), "input", &inMemory);
  if (opened.ok() != fromMemory.ok() || (!opened.ok() && opened.message().empty())) std::abort();
  if (!opened.ok()) return 0;
  volatile size_t sink = reader->GetInfo().version;
  const uint32_t count = reader->GetInfo().recordCount;
  const uint32_t bound = count < 4096 ? count : 4096;
  for (uint32_t k = 0; k <= bound + 1; ++k) sink = sink + Touch(reader->GetRecord(k));
  sink = sink + Touch(reader->GetRecord(count)) + Touch(reader->GetRecord(count + 1));
  // Every 4 bytes of the input as an address, each with its neighbours:
  // that takes in the start IPs of the index entries wherever they lie.
  for (size_t at = 0; at + 4 <= size && at < 4096; ++at) {
    const uint32_t address = ranvik::LoadLE32(data + at);
    for (uint32_t near : {address - 1, address, address + 1}) CheckLocate(*reader, data, size, near);
  }
  for (uint32_t address : {0u, 0x7F000001u, 0x80000000u, 0xFFFFFFFFu}) sink = sink + Touch(reader->Locate(address));
  (void)sink;
  return 0;
}
