#include "database/ranvik_reader.h"

#include <cassert>
#include <cstring>
#include <string>
#include <utility>

#include "database/database_format.h"
#include "database/little_endian.h"
#include "database/parse_ipv4.h"
#include "platform/platform.h"
#include "platform/prefetch.h"

namespace ranvik {
namespace {

const char kEmptyText[1] = "";

// A larger file is no database for any of our programs.
constexpr uint64_t kMostFileBytes = kMaxDatabaseSize;

// The validity rules, on the file's size and the `length` bytes of its start
// that were read (fewer than the size when the file was cut short meanwhile).
bool PassesValidityRules(uint64_t size, const uint8_t* header, size_t length) {
  if (size <= kDatabaseHeaderSize || size > kMostFileBytes || length < kDatabaseHeaderSize) return false;
  const uint32_t last = LoadLE32(header + 4);
  const uint32_t indexLength = last - LoadLE32(header);
  return indexLength % kIndexEntrySize == 0 && static_cast<uint32_t>(size) - last == kIndexEntrySize;
}

}  // namespace

RanvikReader::RanvikReader(const char16_t* path)
    : valid_(false),
      view_(nullptr),
      info_{0, 0},
      result_{0, 0, kEmptyText, kEmptyText},
      viewSize_(0),
      textLimit_(0) {
  // The header and the size decide before the file is read whole, so that
  // no file that is no database (a large one of zeros, say) is held in memory.
  std::string header;
  uint64_t size = 0;
  if (!platform::ReadFileStart(path, kDatabaseHeaderSize, &header, &size).ok() ||
      !PassesValidityRules(size, reinterpret_cast<const uint8_t*>(header.data()), header.size())) {
    return;
  }
  // The file may have changed since, so the rules are applied to what is held.
  platform::FileImage image;
  if (!platform::FileImage::Open(path, kMostFileBytes, &image).ok() ||
      !PassesValidityRules(image.size(), image.data(), image.size())) {
    return;
  }
  const uint32_t indexLength = LoadLE32(image.data() + 4) - LoadLE32(image.data());
  image_ = std::move(image);
  view_ = image_.data();
  viewSize_ = image_.size();
  // Texts and index entries are full of zero bytes, so this stops after a few.
  textLimit_ = viewSize_;
  while (textLimit_ > 0 && view_[textLimit_ - 1] != 0) --textLimit_;
  info_.recordCount = indexLength / kIndexEntrySize + 1;
  valid_ = true;  // set before the version record is read through GetRecord
  info_.version = VersionFromDateText(GetRecord(info_.recordCount)->area);
}

Status RanvikReader::CheckIndexInFile() const {
  assert(valid_ && "only a valid reader has an index");
  // The last entry ends the file (a validity rule), so the index lies inside
  // it exactly when it does not wrap around the 32-bit offsets to get there.
  const uint32_t first = LoadLE32(view_);
  const uint32_t last = LoadLE32(view_ + 4);
  if (first <= last) return Status::OK();
  return Status::Corruption("", "its index does not lie inside the file: the first index offset (" +
                                    std::to_string(first) + ") lies above the last (" + std::to_string(last) + ")");
}

const LocateResult* RanvikReader::Fallback() {
  result_ = LocateResult{0, 0, kEmptyText, kEmptyText};
  return &result_;
}

bool RanvikReader::Holds(uint64_t offset, uint64_t length) const {
  return offset <= viewSize_ && length <= viewSize_ - offset;
}

uint32_t RanvikReader::EntryOffset(uint32_t entry) const {
  // File offsets are 32-bit, so the entry's position wraps modulo 2^32.
  return LoadLE32(view_) + entry * kIndexEntrySize;
}

const uint8_t* RanvikReader::IndexEntry(uint32_t entry) const {
  const uint32_t offset = EntryOffset(entry);
  return Holds(offset, kIndexEntrySize) ? view_ + offset : nullptr;
}

void RanvikReader::PrefetchEntry(uint32_t entry) const {
  const uint32_t offset = EntryOffset(entry);
  if (offset < viewSize_) platform::Prefetch(view_ + offset);
}

const char* RanvikReader::TextAt(uint64_t offset) const {
  return offset < textLimit_ ? reinterpret_cast<const char*>(view_ + offset) : kEmptyText;
}

const LocateResult* RanvikReader::GetRecord(uint32_t recordNumber) {
  if (!valid_ || recordNumber - 1 >= info_.recordCount) return Fallback();
  const uint8_t* entry = IndexEntry(recordNumber - 1);
  if (entry == nullptr) return Fallback();
  const uint32_t record = LoadLE24(entry + 4);
  if (!Holds(record, 5)) return Fallback();  // the end IP and the location's first byte

  uint32_t country = record + 4;
  if (view_[country] == kFullRedirect) {
    if (!Holds(country + 1, 3)) return Fallback();
    country = LoadLE24(view_ + country + 1);
    if (!Holds(country, 1)) return Fallback();
  }
  const char* countryText;
  uint64_t area;
  if (view_[country] == kTextRedirect) {
    if (!Holds(country + 1, 3)) return Fallback();
    countryText = TextAt(LoadLE24(view_ + country + 1));
    area = country + kRedirectSize;
  } else {
    countryText = TextAt(country);
    // A country text without its NUL leaves no area field: the area is empty too.
    area = countryText == kEmptyText ? viewSize_ : country + std::strlen(countryText) + 1;
  }
  const char* areaText;
  if (Holds(area, 1) && view_[area] == kTextRedirect) {
    if (!Holds(area + 1, 3)) return Fallback();
    areaText = TextAt(LoadLE24(view_ + area + 1));
  } else {
    areaText = TextAt(area);
  }

  result_ = LocateResult{LoadLE32(entry), LoadLE32(view_ + record), countryText, areaText};
  return &result_;
}

const LocateResult* RanvikReader::Locate(uint32_t address) {
  if (!valid_) return GetRecord(0);
  if (!addressIndexTried_) {
    // Not at construction: the programs that only walk records by number never pay for it.
    addressIndexTried_ = true;
    addressIndex_.Build(view_, viewSize_, LoadLE32(view_), info_.recordCount);
  }
  if (addressIndex_.IsBuilt()) return GetRecord(addressIndex_.Find(address) + 1);
  uint32_t lo = 0;
  uint32_t hi = info_.recordCount;
  while (lo < hi - 1) {
    const uint32_t mid = (lo + hi) >> 1;
    // Both entries that the next step may read are fetched while this one is
    // compared, so that the cache misses of the search overlap.
    PrefetchEntry((lo + mid) >> 1);
    PrefetchEntry((mid + hi) >> 1);
    const uint8_t* entry = IndexEntry(mid);
    // An entry outside a damaged file counts as lying above every address.
    if (entry == nullptr || address < LoadLE32(entry)) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return GetRecord(lo + 1);
}

const LocateResult* RanvikReader::Locate(const char* dottedText) { return Locate(ParseIPv4(dottedText)); }

}  // namespace ranvik
