#include "database/database_builder.h"

#include <cstring>
#include <map>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "database/database_format.h"
#include "database/little_endian.h"

namespace ranvik {
namespace {

// One record as the layout takes it: its texts are views of the caller's,
// which outlive the build, so that no text is copied per record.
struct RecordTexts {
  uint32_t startIP;
  uint32_t endIP;
  std::string_view country;
  std::string_view area;
};

class Layout {
 public:
  explicit Layout(std::string* file) : file_(file) { file_->assign(kDatabaseHeaderSize, '\0'); }

  bool Add(const RecordTexts& record, uint32_t* offset) {
    const auto key = std::make_pair(record.country, record.area);
    const auto known = locations_.find(key);
    if (known != locations_.end()) {
      *offset = Position();
      AppendLE(file_, record.endIP, 4);
      AppendRedirect(kFullRedirect, known->second);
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
  static bool StartsWithMarker(std::string_view text, bool country) {
    if (text.empty()) return false;
    const uint8_t first = static_cast<uint8_t>(text[0]);
    return first == kTextRedirect || (country && first == kFullRedirect);
  }

  void AppendRedirect(uint8_t marker, uint32_t target) {
    file_->push_back(static_cast<char>(marker));
    AppendLE(file_, target, 3);
  }

  void StoreApart(std::string_view text) {
    if (texts_.count(text) != 0) return;
    texts_.emplace(text, Position());
    file_->append(text);
    file_->push_back('\0');
  }

  // A text field: a redirect to an earlier copy, or the text inline.
  void AddField(std::string_view text) {
    const auto known = texts_.find(text);
    if (known != texts_.end()) {
      AppendRedirect(kTextRedirect, known->second);
      return;
    }
    texts_.emplace(text, Position());
    file_->append(text);
    file_->push_back('\0');
  }

  std::string* file_;
  std::map<std::pair<std::string_view, std::string_view>, uint32_t> locations_;
  std::unordered_map<std::string_view, uint32_t> texts_;
};

// A record's texts as views. A text of a LocateResult is measured no
// further than one byte past what a file can hold, as no longer text fits.
RecordTexts TextsOf(const BuildRecord& record) {
  return {record.startIP, record.endIP, record.country, record.area};
}

RecordTexts TextsOf(const LocateResult& record) {
  return {record.startIP, record.endIP, std::string_view(record.country, strnlen(record.country, kOffsetLimit + 1)),
          std::string_view(record.area, strnlen(record.area, kOffsetLimit + 1))};
}

// Each record's texts are measured only once every record before it fits, so
// that many records which share a text too long to fit cost no more than
// the first of them that fails.
template <typename Record>
Status Build(const std::vector<Record>& records, std::string* file, size_t* failedRecord) {
  file->clear();
  if (records.empty()) return Status::InvalidArgument("", "a database needs at least one record");
  std::vector<uint32_t> offsets;
  offsets.reserve(records.size());
  Layout layout(file);
  for (size_t i = 0; i < records.size(); ++i) {
    uint32_t offset;
    if (!layout.Add(TextsOf(records[i]), &offset)) {
      if (failedRecord != nullptr) *failedRecord = i;
      file->clear();
      return Status::TooLarge("", "record " + std::to_string(i + 1) + " lies beyond the first 16 MiB of the file");
    }
    offsets.push_back(offset);
  }
  const uint64_t first = file->size();
  const uint64_t last = first + (records.size() - 1) * kIndexEntrySize;
  if (last + kIndexEntrySize > kMaxDatabaseSize) {
    file->clear();
    return Status::TooLarge("", "the file would be larger than " + std::to_string(kMaxDatabaseSize >> 20) + " MiB");
  }
  for (size_t i = 0; i < records.size(); ++i) {
    AppendLE(file, records[i].startIP, 4);
    AppendLE(file, offsets[i], 3);
  }
  StoreLE32(reinterpret_cast<uint8_t*>(&(*file)[0]), static_cast<uint32_t>(first));
  StoreLE32(reinterpret_cast<uint8_t*>(&(*file)[4]), static_cast<uint32_t>(last));
  return Status::OK();
}

}  // namespace

Status BuildDatabase(const std::vector<BuildRecord>& records, std::string* file, size_t* failedRecord) {
  return Build(records, file, failedRecord);
}

Status BuildDatabase(const std::vector<LocateResult>& records, std::string* file, size_t* failedRecord) {
  return Build(records, file, failedRecord);
}

}  // namespace ranvik
