// Writes the seed corpus of the fuzz targets into a folder: databases in every
// location form and both date forms, and damaged shapes of them; pairs of
// databases with changes of every kind and pairs beyond the walk's bounds;
// patches, whole and hostile; version lists in the shapes that profile files
// take; release manifests and full copies.
#include <cstdio>
#include <string>
#include <vector>

#include "database/database_builder.h"
#include "database/database_format.h"
#include "database/little_endian.h"
#include "format/full_copy.h"
#include "format/patch_format.h"
#include "tests/support/hostile_shapes.h"

namespace {

using ranvik::BuildRecord;
using ranvik::DateForm;
using ranvik::DateText;

std::string Build(const std::vector<BuildRecord>& records) {
  std::string bytes;
  const ranvik::Status built = ranvik::BuildDatabase(records, &bytes);
  if (!built.ok()) std::fprintf(stderr, "%s\n", built.message().c_str());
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

// Two databases as the difference walk's target takes them: the length of
// the first, then both.
std::string Pair(const std::string& older, const std::string& newer) {
  std::string pair(4, '\0');
  SetLE32(&pair, 0, static_cast<uint32_t>(older.size()));
  return pair + older + newer;
}

// Newer lists made from an older one, one change each (and all at once).
void SavePairs(const std::string& folder, const std::vector<BuildRecord>& older) {
  std::vector<std::vector<BuildRecord>> newer(6, older);
  newer[0][1].endIP = 14;  // a split range
  newer[0].insert(newer[0].begin() + 2, {15, 19, "d", "e"});
  newer[1][2].endIP = 34;  // a moved end
  newer[1][3].startIP = 35;
  newer[2][4].area = "changed";
  newer[3].insert(newer[3].begin(), {0, 0, "first", ""});  // before the first record
  newer[3][1].startIP = 1;
  newer[4].back().area = DateText(2027, 1, 1, DateForm::kCompact);  // the version record only
  newer[5].erase(newer[5].begin() + 1, newer[5].end() - 1);  // no matching pair but the last
  for (size_t k = 0; k < newer.size(); ++k) {
    Save(folder, "pair-" + std::to_string(k) + ".bin", Pair(Build(older), Build(newer[k])));
  }
}

// Databases that pass the validity rules with an index or texts out of all
// proportion to the file, alone and paired: a wrapped index, texts that
// overlap in the file (the pools' bomb), one long text behind every entry.
void SaveHostileDatabases(const std::string& folder) {
  const uint32_t older = 20260101;
  const uint32_t newer = 20260202;
  Save(folder, "wrapped-index.dat", ranvik_test::WrappedIndexRelease(newer));
  Save(folder, "pair-wrapped-index.bin",
       Pair(ranvik_test::PlainTextsRelease(2, older), ranvik_test::WrappedIndexRelease(newer)));
  Save(folder, "suffix-texts.dat", ranvik_test::SuffixTextsRelease(16, 512, newer));
  Save(folder, "pair-suffix-texts.bin",
       Pair(ranvik_test::PlainTextsRelease(16, older), ranvik_test::SuffixTextsRelease(16, 512, newer)));
  Save(folder, "pair-one-long-text.bin", Pair(ranvik_test::OneRecordBehindEveryEntry(64, 4096, older),
                                              ranvik_test::OneRecordBehindEveryEntry(64, 4096, newer)));
}

// Patches from the patch target's release of three records (version 1): one
// with a change of every kind, and hostile ones.
void SavePatches(const std::string& folder) {
  const std::string countries("A\0C\0V\0", 6);
  const std::string areas = std::string("a\0c\0", 4) + DateText(0, 0, 2, DateForm::kCompact) + '\0';
  Save(folder, "patch-every-kind.dif",
       ranvik_test::PatchFile({3, 1}, {4, 2},
                              {{2, ranvik::kDelete, 0, 0, 0},
                               {1, ranvik::kInsert, 10, 0, 0},
                               {1, ranvik::kInsert, 15, 2, 2},
                               {1, ranvik::kModify, 0, 0, 2},
                               {3, ranvik::kModify, 0, 4, 4}},
                              countries, areas));
  std::vector<ranvik::ChangeRecord> deleteAll;
  for (uint32_t k = 1; k <= 3; ++k) deleteAll.push_back({k, ranvik::kDelete, 0, 0, 0});
  Save(folder, "patch-delete-all.dif", ranvik_test::PatchFile({3, 1}, {3, 2}, deleteAll, "", ""));
  Save(folder, "patch-huge-declared-payload.dif", ranvik_test::HugeDeclaredPayloadPatch());
  Save(folder, "patch-many-inserts.dif", ranvik_test::ManyInsertsOfOneLongText(256, 1024));
}

// Version lists: line ends, blanks, other sections, a byte-order mark, a
// header in other case, the section twice, no section, an open last line, a
// long section, and the UTF-16 forms of either byte order (one with an odd
// last byte).
// A text as UTF-16 bytes of either byte order.
std::string Utf16(const std::u16string& text, bool bigEndian) {
  std::string bytes;
  for (const char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

void SaveVersionLists(const std::string& folder) {
  const std::string lists[] = {
      "[versions]\r\n20260101\r\n",
      "[other]\r\nkey=value\r\n\r\n[versions]\r\n20260101\r\n20260202x\r\nabc\r\n\r\n[last]\r\nx\r\n",
      "\xEF\xBB\xBF[ Versions ]\n  -12\n\n\t\n+7\r[tail]",
      "[versions]\r\n1\r\n[VERSIONS]\r\n2\r\n",
      "; no section\r\nkey=value",
      "[versions]\r\n20260101",
      "[versions]\r\n" + std::string(12000, '9') + "\r\n",
      Utf16(u"\uFEFF[versions]\r\n1\r\n", false),
      Utf16(u"\uFEFF[versions]\n2\n[VERSIONS]\n3", true) + "z",
  };
  for (size_t k = 0; k < sizeof lists / sizeof lists[0]; ++k) {
    Save(folder, "versions-" + std::to_string(k) + ".ini", lists[k]);
  }
}

// A manifest with comments and a later field, one cut short, and the full
// copies of a small database and of no bytes at all.
void SaveReleaseFiles(const std::string& folder, const std::string& database) {
  const std::string digest(64, 'a');
  Save(folder, "manifest-0.txt",
       "# ranvik release manifest 1\n# note\n20260101 7 412 " + digest + " full/20260101.dat.lzma 300\n" +
           "20260202 8 420 " + digest + " full/20260202.dat.lzma 301 later\n");
  Save(folder, "manifest-1.txt", "# ranvik release manifest 1\n20260101 7 412 " + digest + " full/20260101");
  for (const std::string& bytes : {database, std::string()}) {
    std::string fullCopy;
    if (!ranvik::EncodeFullCopy(bytes, &fullCopy).ok()) std::fprintf(stderr, "no full copy\n");
    Save(folder, "full-" + std::to_string(bytes.size()) + ".dat.lzma", fullCopy);
  }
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

  std::vector<BuildRecord> older = forms;
  older.push_back({70, 0xFFFFFFFF, "IANA", DateText(2026, 12, 20, DateForm::kWritten)});
  SavePairs(folder, older);
  SaveHostileDatabases(folder);
  SavePatches(folder);
  SaveVersionLists(folder);
  SaveReleaseFiles(folder, Build(older));
  return 0;
}
