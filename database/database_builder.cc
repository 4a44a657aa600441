#include "database/database_builder.h"

#include <cstdio>
#include <map>
#include <unordered_map>
#include <utility>

#include "database/little_endian.h"

namespace ranvik {
namespace {

constexpr uint32_t kOffsetLimit = 1u << 24;  // records and texts are reached by 24-bit offsets
constexpr char kFullRedirect = 0x01;
constexpr char kTextRedirect = 0x02;
constexpr size_t kHeaderSize = 8;

class Layout {
 public:
  explicit Layout(std::string* file) : file_(file) { file_->assign(kHeaderSize, '\0'); }

  bool Add(const BuildRecord& record, uint32_t* offset) {
    const auto key = std::make_pair(record.country, record.area);
    const auto known = locations_.find(key);
    if (known != locations_.end()) {
      *offset = Position();
      AppendLE(file_, record.endIP, 4);
      file_->push_back(kFullRedirect);
      AppendLE(file_, known->second, 3);
      return Fits();
    }
    // Texts that cannot stand inline are stored apart, in front of the record.
    if (StartsWithMarker(record.country, true)) StoreApart(record.country);
    if (StartsWithMarker(record.area, false)) StoreApart(record.area);
    *offset = Position();
    AppendLE(file_, record.endIP, 4);
    locations_.emplace(key, Position());
    AddField(record.country);
    AddField(record.area);
    return Fits();
  }

  bool Fits() const { return file_->size() <= kOffsetLimit; }
  uint32_t Position() const { return static_cast<uint32_t>(file_->size()); }

 private:
  static bool StartsWithMarker(const std::string& text, bool country) {
    return !text.empty() && (text[0] == kTextRedirect || (country && text[0] == kFullRedirect));
  }

  void StoreApart(const std::string& text) {
    if (texts_.count(text) != 0) return;
    texts_.emplace(text, Position());
    file_->append(text);
    file_->push_back('\0');
  }

  // A text field: a redirect to an earlier copy, or the text inline.
  void AddField(const std::string& text) {
    const auto known = texts_.find(text);
    if (known != texts_.end()) {
      file_->push_back(kTextRedirect);
      AppendLE(file_, known->second, 3);
      return;
    }
    texts_.emplace(text, Position());
    file_->append(text);
    file_->push_back('\0');
  }

  std::string* file_;
  std::map<std::pair<std::string, std::string>, uint32_t> locations_;
  std::unordered_map<std::string, uint32_t> texts_;
};

}  // namespace

std::string DateText(int year, int month, int day, DateForm form) {
  char text[64];
  if (form == DateForm::kWritten) {
    std::snprintf(text, sizeof text, "%d\xC4\xEA%d\xD4\xC2%d\xC8\xD5", year, month, day);
  } else {
    std::snprintf(text, sizeof text, "%04d%02d%02d", year, month, day);
  }
  return text;
}

bool BuildDatabase(const std::vector<BuildRecord>& records, std::string* file, std::string* error,
                   size_t* failedRecord) {
  if (records.empty()) {
    *error = "a database needs at least one record";
    return false;
  }
  std::vector<uint32_t> offsets;
  offsets.reserve(records.size());
  Layout layout(file);
  for (size_t i = 0; i < records.size(); ++i) {
    uint32_t offset;
    if (!layout.Add(records[i], &offset)) {
      *error = "record " + std::to_string(i + 1) + " lies beyond the first 16 MiB of the file";
      if (failedRecord != nullptr) *failedRecord = i;
      file->clear();
      return false;
    }
    offsets.push_back(offset);
  }
  const uint64_t first = file->size();
  const uint64_t last = first + (records.size() - 1) * 7;
  if (last + 7 > UINT32_MAX) {
    *error = "the file would reach 4 GiB";
    file->clear();
    return false;
  }
  for (size_t i = 0; i < records.size(); ++i) {
    AppendLE(file, records[i].startIP, 4);
    AppendLE(file, offsets[i], 3);
  }
  StoreLE32(reinterpret_cast<uint8_t*>(&(*file)[0]), static_cast<uint32_t>(first));
  StoreLE32(reinterpret_cast<uint8_t*>(&(*file)[4]), static_cast<uint32_t>(last));
  return true;
}

}  // namespace ranvik
