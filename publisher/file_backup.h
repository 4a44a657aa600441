// A file's bytes as they were before a run changed it, so that a failed run
// can put the file back exactly. Free functions, one thread at a time.
#ifndef RANVIK_PUBLISHER_FILE_BACKUP_H_
#define RANVIK_PUBLISHER_FILE_BACKUP_H_

#include <cstddef>
#include <string>

#include "platform/status.h"

namespace ranvik {

struct FileBackup {
  bool existed;
  std::string bytes;  // empty when the file did not exist
};

// Reads the file's present bytes; fails when it exists but cannot be read, is
// no plain file (a FIFO is refused without waiting for a writer), or holds
// more than `limit` bytes (refused before it is read).
Status TakeBackup(const std::u16string& path, size_t limit, FileBackup* backup);

// Puts the earlier bytes back through an atomic replacement, or removes the
// file when there was none.
Status RestoreBackup(const std::u16string& path, const FileBackup& backup);

}  // namespace ranvik

#endif  // RANVIK_PUBLISHER_FILE_BACKUP_H_
