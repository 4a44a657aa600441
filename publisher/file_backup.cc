#include "publisher/file_backup.h"

#include "platform/platform.h"

namespace ranvik {

bool TakeBackup(const std::u16string& path, FileBackup* backup) {
  return platform::ReadWholeFile(path, &backup->existed, &backup->bytes);
}

bool RestoreBackup(const std::u16string& path, const FileBackup& backup) {
  if (!backup.existed) return platform::RemoveFile(path);
  return platform::WriteFileAtomically(path, {platform::ByteSpan{backup.bytes.data(), backup.bytes.size()}});
}

}  // namespace ranvik
