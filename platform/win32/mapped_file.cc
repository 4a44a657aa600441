// Reading a database file through a read-only mapping of the whole file.
#include <windows.h>

#include "platform/platform.h"
#include "platform/system_error.h"

namespace platform {
namespace {

// Maps all `size` bytes of the open file; null, with GetLastError() set, when it cannot.
const void* MapWhole(HANDLE file, LONGLONG size) {
  // An empty file has nothing to map, and CreateFileMappingW refuses it too.
  if (size <= 0) {
    SetLastError(ERROR_FILE_INVALID);
    return nullptr;
  }
  const HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) return nullptr;
  const void* data = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  const DWORD error = GetLastError();
  // The view keeps the mapping alive on its own.
  CloseHandle(mapping);
  SetLastError(error);
  return data;
}

}  // namespace

ranvik::Status MappedFile::Open(const std::u16string& path, MappedFile* file) {
  // A folder cannot be opened this way (no FILE_FLAG_BACKUP_SEMANTICS), so it is refused here.
  const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return SystemError(path, GetLastError());
  LARGE_INTEGER size;
  const void* data = GetFileSizeEx(handle, &size) ? MapWhole(handle, size.QuadPart) : nullptr;
  const DWORD error = GetLastError();
  // The view keeps the file's bytes on its own.
  CloseHandle(handle);
  if (data == nullptr) return SystemError(path, error);
  *file = MappedFile(static_cast<const uint8_t*>(data), static_cast<uint64_t>(size.QuadPart));
  return ranvik::Status::OK();
}

void MappedFile::Unmap() {
  if (data_ != nullptr) UnmapViewOfFile(data_);
  Release();
}

}  // namespace platform
