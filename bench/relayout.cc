// relayout LAYOUT IN.dat OUT.dat: writes the records of the database IN.dat
// to OUT.dat in a layout of another tool (shared_tails, texts_ahead or
// reversed_records, see tests/support/foreign_layouts.h), so that the
// benchmarks can publish real releases as such tools lay them out.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "database/ranvik_reader.h"
#include "platform/platform.h"
#include "platform/utf.h"
#include "tests/support/foreign_layouts.h"

int main(int argc, char** argv) {
  ranvik_test::ForeignLayout layout;
  if (argc != 4 || !ranvik_test::ForeignLayoutNamed(argv[1], &layout)) {
    std::fprintf(stderr, "usage: relayout shared_tails|texts_ahead|reversed_records IN.dat OUT.dat\n");
    return 2;
  }
  std::unique_ptr<ranvik::RanvikReader> reader;
  ranvik::Status status = ranvik::RanvikReader::Open(platform::Utf16FromUtf8(argv[2]), ranvik::FileAccess::kRead, &reader);
  if (!status.ok()) {
    std::fprintf(stderr, "relayout: %s\n", status.message().c_str());
    return 1;
  }
  std::vector<ranvik::BuildRecord> records;
  for (uint32_t k = 1; k <= reader->GetInfo().recordCount; ++k) {
    const ranvik::LocateResult record = reader->GetRecord(k);
    records.push_back({record.startIP, record.endIP, record.country, record.area});
  }
  std::string file;
  status = ranvik_test::LayOutForeign(layout, records, &file);
  if (status.ok()) status = platform::WriteFileAtomically(platform::Utf16FromUtf8(argv[3]), {{file.data(), file.size()}});
  if (!status.ok()) {
    std::fprintf(stderr, "relayout: %s: %s\n", argv[3], status.message().c_str());
    return 1;
  }
  return 0;
}
