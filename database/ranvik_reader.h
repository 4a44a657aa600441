// Read-only access to one Ranvik database file, held whole for reading.
//
// The constructor looks at the file's header and size, applies the validity
// rules, and only then takes the whole file (platform::FileImage: a mapping
// where the system keeps a mapped file from being cut short, a copy in
// memory elsewhere), so that a file cut short meanwhile cannot end the
// process. A file that fails the rules (or cannot be opened or held, or is
// larger than kMaxDatabaseSize of database_format.h) gives an invalid reader,
// whose every lookup returns the fallback record (0, 0, "", ""). Texts are
// pointers into the held bytes and stay usable until the reader is destroyed.
//
// A damaged file that passes the validity rules is read within its bounds:
// a record whose index entry, end IP, location redirect or text redirect does
// not lie wholly inside the file is the fallback record, and a text that has
// no NUL before the end of the file reads as the empty text. The rules let a
// first index offset above the last pass, with a record count of up to 613
// million whose entries lie mostly outside the file; CheckIndexInFile tells
// such a file, which the programs refuse to work on.
//
// The first lookup by address builds a compact copy of the index's start IPs
// (see address_index.h), which later lookups by address search instead of
// the mapped index, with the same results; a damaged index is searched in
// place as before.
//
// One thread at a time: every lookup overwrites the one result record. The
// class is final because it is destroyed through its own type only.
#ifndef RANVIK_DATABASE_RANVIK_READER_H_
#define RANVIK_DATABASE_RANVIK_READER_H_

#include <cstdint>

#include "database/address_index.h"
#include "database/locate_base.h"
#include "platform/platform.h"
#include "platform/status.h"

namespace ranvik {

class RanvikReader final : public LocateBase {
 public:
  explicit RanvikReader(const char16_t* path);
  RanvikReader(const RanvikReader&) = delete;
  RanvikReader& operator=(const RanvikReader&) = delete;

  bool IsValid() const { return valid_; }
  const DatabaseInfo& GetInfo() const { return info_; }
  // The number of bytes of a valid reader's file.
  uint64_t FileSize() const { return viewSize_; }
  // Ok when every index entry of a valid reader lies inside its file;
  // otherwise a Corruption that says where the index lies.
  Status CheckIndexInFile() const;
  // The whole file as the reader holds it, so that a copy of it is the very
  // file that was checked (empty for an invalid reader).
  platform::ByteSpan FileBytes() const { return platform::ByteSpan{view_, viewSize_}; }

  const LocateResult* GetRecord(uint32_t recordNumber) override;
  const LocateResult* Locate(const char* dottedText) override;
  const LocateResult* Locate(uint32_t address) override;

 private:
  const LocateResult* Fallback();
  // The file offset of index entry `entry` (counted from 0).
  uint32_t EntryOffset(uint32_t entry) const;
  // Index entry `entry`, or null when it is not in the file.
  const uint8_t* IndexEntry(uint32_t entry) const;
  // Asks the processor to fetch index entry `entry`, if it is in the file.
  void PrefetchEntry(uint32_t entry) const;
  // True when `length` bytes from `offset` lie inside the file.
  bool Holds(uint64_t offset, uint64_t length) const;
  // The NUL-terminated text at `offset`, or the empty text when it has no NUL
  // inside the file.
  const char* TextAt(uint64_t offset) const;

  bool valid_;
  platform::FileImage image_;  // a valid reader's file, released with the reader
  const uint8_t* view_;        // the image's bytes
  DatabaseInfo info_;
  LocateResult result_;
  uint64_t viewSize_;   // the file's length, which bounds every read
  uint64_t textLimit_;  // one past the file's last NUL: a text starting below it ends inside the file
  bool addressIndexTried_ = false;
  AddressIndex addressIndex_;  // built at the first lookup by address, where the index allows it
};

}  // namespace ranvik

#endif  // RANVIK_DATABASE_RANVIK_READER_H_
