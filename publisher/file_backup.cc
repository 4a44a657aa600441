/*
 * Saves a file's bytes before a change and puts them back afterwards, with absence kept as a state
 * of its own.
 */
#include "publisher/file_backup.h"

#include "platform/platform.h"

namespace ranvik {

Status TakeBackup(const std::u16string& path, size_t limit, FileBackup* backup) {
  const Status read = platform::ReadWholeFile(path, limit, &backup->bytes);
  // Other failures also set this, so a backup counts only after OK.
  backup->existed = !read.IsNotFound();
  return read.IsNotFound() ? Status::OK() : read;
}

Status RestoreBackup(const std::u16string& path, const FileBackup& backup) {
  if (!backup.existed) return platform::RemoveFile(path);
  return platform::WriteFileAtomically(path, {platform::ByteSpan{backup.bytes.data(), backup.bytes.size()}});
}

}  // namespace ranvik
