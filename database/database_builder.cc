#include "database/database_builder.h"

#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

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

// A location's hash: both texts' hashes combined as boost's hash_combine does.
struct LocationHash {
  size_t operator()(const std::pair<std::string_view, std::string_view>& location) const {
    const size_t country = std::hash<std::string_view>()(location.first);
    return country ^ (std::hash<std::string_view>()(location.second) + 0x9e3779b9 + (country << 6) + (country >> 2));
  }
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

class Layout {
 public:
  explicit Layout(std::string* file) : file_(file), recent_(kRecentLocations) {
    file_->assign(kDatabaseHeaderSize, '\0');
  }

  bool Add(const BuildRecord& record, uint32_t* offset) {
    uint32_t location;
    return Add(TextsOf(record), offset, &location);
  }

  // The texts of a reader's or a patch's records lie in its bytes, and the
  // records of one location mostly share the very pointers: a small cache by
  // pointers finds most locations without hashing the texts' bytes.
  bool Add(const LocateResult& record, uint32_t* offset) {
    const uintptr_t pointers = reinterpret_cast<uintptr_t>(record.country) * 31 +
                               reinterpret_cast<uintptr_t>(record.area);
    RecentLocation& recent = recent_[pointers % kRecentLocations];
    if (recent.country == record.country && recent.area == record.area) {
      return AddRepeated(record.endIP, recent.location, offset);
    }
    recent.country = record.country;
    recent.area = record.area;
    return Add(TextsOf(record), offset, &recent.location);
  }

  bool Fits() const { return file_->size() <= kOffsetLimit; }
  uint32_t Position() const { return static_cast<uint32_t>(file_->size()); }

 private:
  struct RecentLocation {
    const char* country = nullptr;
    const char* area = nullptr;
    uint32_t location = 0;
  };
  static constexpr size_t kRecentLocations = 4096;

  // Adds the record and gives the position of its location, stored before or now.
  bool Add(const RecordTexts& record, uint32_t* offset, uint32_t* location) {
    const auto key = std::make_pair(record.country, record.area);
    const auto known = locations_.find(key);
    if (known != locations_.end()) {
      *location = known->second;
      return AddRepeated(record.endIP, known->second, offset);
    }
    // Texts that cannot stand inline are stored apart, in front of the record.
    if (StartsWithMarker(record.country, true)) StoreApart(record.country);
    if (StartsWithMarker(record.area, false)) StoreApart(record.area);
    *offset = Position();
    AppendLE(file_, record.endIP, 4);
    *location = Position();
    locations_.emplace(key, *location);
    AddField(record.country);
    AddField(record.area);
    return Fits();
  }

  // Most records: their end IP and a redirect to their location, in one piece.
  bool AddRepeated(uint32_t endIP, uint32_t location, uint32_t* offset) {
    *offset = Position();
    uint8_t repeated[8];
    StoreLE32(repeated, endIP);
    repeated[4] = kFullRedirect;
    StoreLE24(repeated + 5, location);
    file_->append(reinterpret_cast<const char*>(repeated), sizeof repeated);
    return Fits();
  }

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
  std::unordered_map<std::pair<std::string_view, std::string_view>, uint32_t, LocationHash> locations_;
  std::unordered_map<std::string_view, uint32_t> texts_;
  std::vector<RecentLocation> recent_;
};

template <typename Record>
Status Build(const std::vector<Record>& records, std::string* file, size_t* failedRecord) {
  file->clear();
  if (records.empty()) return Status::InvalidArgument("", "a database needs at least one record");
  std::vector<uint32_t> offsets;
  offsets.reserve(records.size());
  // Room for the usual file, where most records repeat a location stored
  // before (8 bytes) besides their index entry, so that it is rarely moved.
  file->reserve(kDatabaseHeaderSize + records.size() * (8 + kIndexEntrySize));
  Layout layout(file);
  for (size_t i = 0; i < records.size(); ++i) {
    uint32_t offset;
    // Each record's texts are measured only once every record before it
    // fits, so that many records which share a text too long to fit cost no
    // more than the first of them that fails.
    if (!layout.Add(records[i], &offset)) {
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
  file->resize(last + kIndexEntrySize);
  uint8_t* entry = reinterpret_cast<uint8_t*>(&(*file)[first]);
  for (size_t i = 0; i < records.size(); ++i, entry += kIndexEntrySize) {
    StoreLE32(entry, records[i].startIP);
    StoreLE24(entry + 4, offsets[i]);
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
