// A file's bytes as they were before a run changed it, so that a failed run
// can put the file back exactly. Free functions, one thread at a time.
#ifndef RANVIK_PUBLISHER_FILE_BACKUP_H_
#define RANVIK_PUBLISHER_FILE_BACKUP_H_

#include <cstdint>
#include <string>

#include "platform/status.h"

namespace ranvik {

struct FileBackup {
  bool existed;
  std::string bytes;  // empty when the file did not exist
};

// What a backup holds at most: the file backed up is the version list, a few
// lines of text; a larger file is refused (TooLarge) before it is read.
constexpr uint64_t kMostBackupBytes = uint64_t{1} << 20;

// Reads the file's present bytes; fails when it exists but cannot be read, or
// is no plain file (a FIFO is refused without waiting for a writer).
Status TakeBackup(const std::u16string& path, FileBackup* backup);

// Puts the earlier bytes back through an atomic replacement, or removes the
// file when there was none.
Status RestoreBackup(const std::u16string& path, const FileBackup& backup);

}  // namespace ranvik

#endif  // RANVIK_PUBLISHER_FILE_BACKUP_H_
