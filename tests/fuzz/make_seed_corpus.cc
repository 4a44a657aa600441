// Writes the seed corpus of the fuzz targets into a folder: databases in every
// location form and both date forms, and damaged shapes of them.
#include <cstdio>
#include <string>
#include <vector>

#include "database/database_builder.h"
#include "database/little_endian.h"

namespace {

using ranvik::BuildRecord;
using ranvik::DateForm;
using ranvik::DateText;

std::string Build(const std::vector<BuildRecord>& records) {
  std::string bytes;
  std::string error;
  if (!ranvik::BuildDatabase(records, &bytes, &error)) std::fprintf(stderr, "%s\n", error.c_str());
  return bytes;
}

void Save(const std::string& folder, const std::string& name, const std::string& bytes) {
  FILE* file = std::fopen((folder + "/" + name).c_str(), "wb");
  if (file == nullptr) return;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

void SetLE32(std::string* bytes, size_t offset, uint32_t value) {
  ranvik::StoreLE32(reinterpret_cast<uint8_t*>(&(*bytes)[offset]), value);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seed_corpus FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  // Shared locations and texts give full redirects and text redirects.
  const std::vector<BuildRecord> forms = {
      {0, 9, "\xD6\xD0\xB9\xFA", "\xB5\xE7\xD0\xC5"}, {10, 19, "\xD6\xD0\xB9\xFA", "\xB5\xE7\xD0\xC5"},
      {20, 29, "\xD6\xD0\xB9\xFA", "b"},              {30, 39, "\xD6\xD0\xB9\xFA", "b"},
      {40, 49, "c", "\xB5\xE7\xD0\xC5"},              {50, 59, "", ""},
      {60, 69, "\x02x", "\x02y"},
  };
  for (DateForm form : {DateForm::kWritten, DateForm::kCompact}) {
    std::vector<BuildRecord> records = forms;
    records.push_back({70, 0xFFFFFFFF, "IANA", DateText(2026, 12, 20, form) + "IP"});
    const std::string bytes = Build(records);
    const std::string tag = form == DateForm::kWritten ? "written" : "compact";
    Save(folder, "forms-" + tag + ".dat", bytes);

    std::string cut = bytes.substr(0, bytes.size() / 2);  // records cut away, index kept valid
    cut += bytes.substr(bytes.size() - 7);
    SetLE32(&cut, 4, static_cast<uint32_t>(cut.size() - 7));
    SetLE32(&cut, 0, static_cast<uint32_t>(cut.size() - 7 * records.size()));
    Save(folder, "cut-" + tag + ".dat", cut);

    std::string huge = bytes;  // first index offset above the last: a huge record count
    SetLE32(&huge, 0, ranvik::LoadLE32(reinterpret_cast<const uint8_t*>(bytes.data()) + 4) + 4);
    Save(folder, "huge-" + tag + ".dat", huge);
  }
  Save(folder, "one-record.dat", Build({{0, 0xFFFFFFFF, "only", "20260101"}}));
  Save(folder, "nine-bytes.dat", std::string("\x02\x00\x00\x00\x02\x00\x00\x00\x00", 9));
  Save(folder, "no-date.dat", Build({{0, 5, "a", "b"}, {6, 0xFFFFFFFF, "IANA", "none"}}));
  return 0;
}
