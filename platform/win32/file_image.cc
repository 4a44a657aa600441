// A whole file held for reading, as a read-only mapping of the whole file:
// while a view of it exists, Windows refuses to cut the file short
// (ERROR_USER_MAPPED_FILE), so the view stays readable to its end.
#include <windows.h>

#include "platform/native_file.h"
#include "platform/platform.h"
#include "platform/system_error.h"

namespace platform {
namespace {

// Maps all `size` bytes of the open file; null, with GetLastError() set, when it cannot.
const void* MapWhole(HANDLE file) {
  const HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) return nullptr;
  const void* data = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  const DWORD error = GetLastError();
  // The view keeps the mapping alive on its own.
  CloseHandle(mapping);
  SetLastError(error);
  return data;
}

// Why the open file cannot be taken whole, or OK.
ranvik::Status Refusal(HANDLE handle, const std::u16string& path, uint64_t sizeLimit, LARGE_INTEGER* size) {
  if (GetFileType(handle) != FILE_TYPE_DISK) return NotPlainFile(path);
  if (!GetFileSizeEx(handle, size)) return SystemError(path, GetLastError());
  // An empty file has nothing to map, and CreateFileMappingW refuses it too.
  if (size->QuadPart == 0) return EmptyFile(path);
  if (static_cast<uint64_t>(size->QuadPart) > sizeLimit) return FileTooLarge(path, sizeLimit);
  return ranvik::Status::OK();
}

}  // namespace

ranvik::Status FileImage::Open(const std::u16string& path, uint64_t sizeLimit, FileImage* image) {
  // A folder cannot be opened this way (no FILE_FLAG_BACKUP_SEMANTICS), so it is refused here.
  const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return SystemError(path, GetLastError());
  LARGE_INTEGER size;
  ranvik::Status opened = Refusal(handle, path, sizeLimit, &size);
  const void* data = opened.ok() ? MapWhole(handle) : nullptr;
  if (opened.ok() && data == nullptr) opened = SystemError(path, GetLastError());
  // The view keeps the file's bytes on its own.
  CloseHandle(handle);
  if (!opened.ok()) return opened;
  *image = FileImage(static_cast<const uint8_t*>(data), static_cast<uint64_t>(size.QuadPart));
  return ranvik::Status::OK();
}

void FileImage::Free() {
  if (data_ != nullptr) UnmapViewOfFile(data_);
  Forget();
}

}  // namespace platform
