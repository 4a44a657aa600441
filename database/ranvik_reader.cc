#include "database/ranvik_reader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "database/database_format.h"
#include "database/little_endian.h"
#include "platform/prefetch.h"
#include "platform/utf.h"

namespace ranvik {

const char RanvikReader::kEmptyText[1] = "";

namespace {

// The validity rules, and the index that lies inside the file, on the file's
// size and the `length` bytes of its start that are held (fewer than the size
// when only the header was read, or the file was cut short meanwhile): ok, or
// the refusal of the file `name` that says which rule it breaks.
Status CheckValidityRules(uint64_t size, const uint8_t* start, size_t length, const std::string& name) {
  if (size > kMaxDatabaseSize) {
    return Status::TooLarge(name, "larger than a database can be (" + std::to_string(kMaxDatabaseSize >> 20) +
                                      " MiB): this file has " + std::to_string(size) + " bytes");
  }
  const auto refuse = [&](const std::string& rule) { return Status::Corruption(name, "not a database: " + rule); };
  if (size <= kDatabaseHeaderSize || length < kDatabaseHeaderSize) {
    return refuse("its " + std::to_string(std::min<uint64_t>(size, length)) +
                  " bytes do not go beyond the 8-byte header");
  }
  const uint32_t first = LoadLE32(start);
  const uint32_t last = LoadLE32(start + 4);
  const uint32_t indexLength = last - first;  // modulo 2^32, as the format counts it
  if (indexLength % kIndexEntrySize != 0) {
    return refuse("its index length (the last index offset " + std::to_string(last) + " less the first " +
                  std::to_string(first) + ", modulo 2^32) is not a multiple of 7");
  }
  if (static_cast<uint32_t>(size) - last != kIndexEntrySize) {
    return refuse("its last index entry, at " + std::to_string(last) + ", does not end the file of " +
                  std::to_string(size) + " bytes");
  }
  // The last entry ends the file, so the index lies inside it exactly when it
  // does not wrap around the 32-bit offsets to get there.
  if (first > last) {
    return refuse("its index does not lie inside the file: the first index offset (" + std::to_string(first) +
                  ") lies above the last (" + std::to_string(last) + ")");
  }
  return Status::OK();
}

}  // namespace

Status RanvikReader::Open(const std::u16string& path, FileAccess access, std::unique_ptr<RanvikReader>* reader) {
  reader->reset();
  const std::string name = platform::Utf8FromUtf16(path);
  // The header and the size decide before the file is taken whole, so that
  // no file that is no database (a large one of zeros, say) is held in memory.
  std::string header;
  uint64_t size = 0;
  RANVIK_RETURN_IF_ERROR(platform::ReadFileStart(path, kDatabaseHeaderSize, &header, &size));
  RANVIK_RETURN_IF_ERROR(
      CheckValidityRules(size, reinterpret_cast<const uint8_t*>(header.data()), header.size(), name));
  auto image = std::make_shared<platform::FileImage>();
  RANVIK_RETURN_IF_ERROR(access == FileAccess::kMap ? platform::FileImage::Map(path, kMaxDatabaseSize, image.get())
                                                    : platform::FileImage::Open(path, kMaxDatabaseSize, image.get()));
  const uint8_t* const view = image->data();
  const uint64_t viewSize = image->size();
  return OpenHeld(std::move(image), view, viewSize, name, reader);
}

Status RanvikReader::OpenBytes(std::string bytes, const std::string& name, std::unique_ptr<RanvikReader>* reader) {
  reader->reset();
  auto held = std::make_shared<const std::string>(std::move(bytes));
  const uint8_t* const view = reinterpret_cast<const uint8_t*>(held->data());
  const uint64_t viewSize = held->size();
  return OpenHeld(std::move(held), view, viewSize, name, reader);
}

Status RanvikReader::OpenHeld(std::shared_ptr<const void> owner, const uint8_t* view, uint64_t viewSize,
                              const std::string& name, std::unique_ptr<RanvikReader>* reader) {
  // A file may have changed since its header was read, so the rules are
  // applied to what is held.
  RANVIK_RETURN_IF_ERROR(CheckValidityRules(viewSize, view, static_cast<size_t>(viewSize), name));
  reader->reset(new RanvikReader(std::move(owner), view, viewSize));
  return Status::OK();
}

RanvikReader::RanvikReader(std::shared_ptr<const void> owner, const uint8_t* view, uint64_t viewSize)
    : owner_(std::move(owner)), view_(view), viewSize_(viewSize), textLimit_(viewSize), info_{0, 0} {
  // Texts and index entries are full of zero bytes, so this stops after a few.
  while (textLimit_ > 0 && view_[textLimit_ - 1] != 0) --textLimit_;
  info_.recordCount = (LoadLE32(view_ + 4) - LoadLE32(view_)) / kIndexEntrySize + 1;
  info_.version = VersionFromDateText(GetRecord(info_.recordCount).area);
}

LocateResult RanvikReader::GetRecord(uint32_t recordNumber) const {
  const LocateResult kFallback = {0, 0, kEmptyText, kEmptyText};
  if (recordNumber - 1 >= info_.recordCount) return kFallback;
  const uint8_t* entry = IndexEntry(recordNumber - 1);
  const uint32_t record = LoadLE24(entry + 4);
  if (!Holds(record, 5)) return kFallback;  // the end IP and the location's first byte

  uint32_t country = record + 4;
  if (view_[country] == kFullRedirect) {
    if (!Holds(country + 1, 3)) return kFallback;
    country = LoadLE24(view_ + country + 1);
    if (!Holds(country, 1)) return kFallback;
  }
  const char* countryText;
  uint64_t area;
  if (view_[country] == kTextRedirect) {
    if (!Holds(country + 1, 3)) return kFallback;
    countryText = TextAt(LoadLE24(view_ + country + 1));
    area = country + kRedirectSize;
  } else {
    countryText = TextAt(country);
    // A country text without its NUL leaves no area field: the area is empty too.
    area = countryText == kEmptyText ? viewSize_ : country + std::strlen(countryText) + 1;
  }
  const char* areaText;
  if (Holds(area, 1) && view_[area] == kTextRedirect) {
    if (!Holds(area + 1, 3)) return kFallback;
    areaText = TextAt(LoadLE24(view_ + area + 1));
  } else {
    areaText = TextAt(area);
  }
  return LocateResult{LoadLE32(entry), LoadLE32(view_ + record), countryText, areaText};
}

uint32_t RanvikReader::SearchIndex(uint32_t address) const {
  uint32_t lo = 0;
  uint32_t hi = info_.recordCount;
  while (lo < hi - 1) {
    const uint32_t mid = (lo + hi) >> 1;
    // Both entries that the next step may read are fetched while this one is
    // compared, so that the cache misses of the search overlap.
    platform::Prefetch(IndexEntry((lo + mid) >> 1));
    platform::Prefetch(IndexEntry((mid + hi) >> 1));
    if (address < LoadLE32(IndexEntry(mid))) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return lo;
}

const AddressIndex& RanvikReader::LookupIndex() const {
  if (indexReady_.load(std::memory_order_acquire)) return addressIndex_;
  std::lock_guard<std::mutex> building(indexBuild_);
  if (!indexReady_.load(std::memory_order_relaxed)) {
    addressIndex_.Build(IndexEntry(0), info_.recordCount);
    indexReady_.store(true, std::memory_order_release);
  }
  return addressIndex_;
}

LocateResult RanvikReader::Locate(uint32_t address) const {
  const AddressIndex& index = LookupIndex();
  return GetRecord((index.IsBuilt() ? index.Find(address) : SearchIndex(address)) + 1);
}

}  // namespace ranvik
