// Read-only access to one Ranvik database over bytes that nothing changes
// while the reader lives.
//
// Open takes the file's bytes (read into memory, or mapped: see FileAccess)
// and applies the validity rules; nothing more, so that opening a mapped file
// reads no more of it than its header and its last record. The lookup index
// (address_index.h) is built by the first Locate, once for every thread.
// Every refusal is a Status that names the file and says why: the system's
// reason for a file that cannot be opened (NotFound, IOError such as
// "Permission denied"), "not a database" and the rule that it breaks
// (Corruption), a file larger than kMaxDatabaseSize (database_format.h)
// (TooLarge), or memory that cannot hold it (OutOfMemory).
// Besides the format's rules, a first index offset above the last is refused:
// its index would wrap around the 32-bit offsets, with entries outside the
// file. So every index entry of an open reader lies inside its bytes.
//
// A damaged file that passes the rules is read within its bounds: a record
// whose end IP, location redirect or text redirect does not lie wholly inside
// the file is the fallback record (0, 0, "", ""), and a text that has no NUL
// before the end of the file reads as the empty text. An index whose start
// IPs decrease somewhere, or whose lookup index memory cannot hold, is
// searched in place instead, with the same results as the plain binary search.
//
// The bytes are shared: texts point into them, and they stay readable for as
// long as the reader or anyone holding BytesOwner() keeps them. Lookups are
// const and return records by value, and only the first Locate allocates (the
// index), so any number of threads may use one reader at once.
#ifndef RANVIK_DATABASE_RANVIK_READER_H_
#define RANVIK_DATABASE_RANVIK_READER_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "database/address_index.h"
#include "database/database_format.h"
#include "database/little_endian.h"
#include "database/locate_result.h"
#include "platform/platform.h"
#include "platform/status.h"

namespace ranvik {

// How a reader takes its file's bytes.
enum class FileAccess {
  // Read whole into memory: for a file that someone may rewrite or cut short
  // while it is read, such as one that an operator dropped.
  kRead,
  // Mapped read-only, nothing read until it is looked up: only for a file
  // that is replaced by a rename, never rewritten in place (FileImage::Map).
  kMap,
};

class RanvikReader {
 public:
  // Opens the database file at `path` into *reader, which is null on failure.
  static Status Open(const std::u16string& path, FileAccess access, std::unique_ptr<RanvikReader>* reader);
  // Opens the database that `bytes` hold (standard input, say); `name` names
  // it in failures.
  static Status OpenBytes(std::string bytes, const std::string& name, std::unique_ptr<RanvikReader>* reader);

  RanvikReader(const RanvikReader&) = delete;
  RanvikReader& operator=(const RanvikReader&) = delete;

  const DatabaseInfo& GetInfo() const { return info_; }
  // The whole file as the reader holds it, so that a copy of it is the very
  // file that was checked.
  platform::ByteSpan FileBytes() const { return platform::ByteSpan{view_, static_cast<size_t>(viewSize_)}; }
  uint64_t FileSize() const { return viewSize_; }
  // Keeps the bytes, and so every text of the records, alive after the reader.
  std::shared_ptr<const void> BytesOwner() const { return owner_; }

  // Record `recordNumber`, counted from 1; the fallback record for a number
  // outside 1 to the record count.
  LocateResult GetRecord(uint32_t recordNumber) const;
  // The record for `address`: the last record from the second on whose start
  // IP is at most the address, else the first record.
  LocateResult Locate(uint32_t address) const;

 private:
  RanvikReader(std::shared_ptr<const void> owner, const uint8_t* view, uint64_t viewSize);
  // Checks the bytes that `owner` keeps and makes the reader over them.
  static Status OpenHeld(std::shared_ptr<const void> owner, const uint8_t* view, uint64_t viewSize,
                         const std::string& name, std::unique_ptr<RanvikReader>* reader);

  // The lookup index, built on the first call; unbuilt when the file's index
  // must be searched in place.
  const AddressIndex& LookupIndex() const;
  // The difference walk reads every record of two files through these, so
  // they are defined here, where every caller can have them inlined.
  // Index entry `entry` (counted from 0), which lies inside the file.
  const uint8_t* IndexEntry(uint32_t entry) const {
    return view_ + LoadLE32(view_) + uint64_t{entry} * kIndexEntrySize;
  }
  // The plain binary search over the file's index.
  uint32_t SearchIndex(uint32_t address) const;
  // True when `length` bytes from `offset` lie inside the file.
  bool Holds(uint64_t offset, uint64_t length) const { return offset <= viewSize_ && length <= viewSize_ - offset; }
  // The NUL-terminated text at `offset`, or the empty text when it has no NUL
  // inside the file.
  const char* TextAt(uint64_t offset) const {
    return offset < textLimit_ ? reinterpret_cast<const char*>(view_ + offset) : kEmptyText;
  }

  static const char kEmptyText[1];

  const std::shared_ptr<const void> owner_;  // what keeps the bytes
  const uint8_t* const view_;                // the file's first byte
  const uint64_t viewSize_;                  // the file's length, which bounds every read
  uint64_t textLimit_;  // one past the file's last NUL: a text starting below it ends inside the file
  DatabaseInfo info_;
  mutable std::mutex indexBuild_;            // held while the index is built
  mutable AddressIndex addressIndex_;        // written only before indexReady_ is set
  mutable std::atomic<bool> indexReady_{};   // the index is built, or declined
};

}  // namespace ranvik

#endif  // RANVIK_DATABASE_RANVIK_READER_H_
