// Reading a database file through a read-only mapping of the whole file.
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/last_error.h"

namespace platform {
namespace {

HANDLE Handle(FileHandle file) { return reinterpret_cast<HANDLE>(file.value); }

}  // namespace

bool OpenForSharedRead(const char16_t* path, FileHandle* file) {
  // A folder cannot be opened this way (no FILE_FLAG_BACKUP_SEMANTICS), so it is refused here.
  const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(path), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Fail();
  file->value = reinterpret_cast<intptr_t>(handle);
  return true;
}

uint32_t FileSize32(FileHandle file) {
  const DWORD size = GetFileSize(Handle(file), nullptr);
  // INVALID_FILE_SIZE is also a real low part; only the error code tells them apart.
  if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return 0;
  return size;
}

bool MapWholeFile(FileHandle file, FileView* view) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(Handle(file), &size)) return Fail();
  // An empty file has nothing to map, and CreateFileMappingW refuses it too.
  if (size.QuadPart <= 0) return FailWith(ERROR_FILE_INVALID);
  const HANDLE mapping = CreateFileMappingW(Handle(file), nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) return Fail();
  const void* data = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  const bool mapped = data != nullptr || Fail();
  // The view keeps the mapping alive on its own.
  CloseHandle(mapping);
  if (!mapped) return false;
  view->data = static_cast<const uint8_t*>(data);
  view->size = static_cast<uint64_t>(size.QuadPart);
  return true;
}

void CloseFile(FileHandle file) { CloseHandle(Handle(file)); }

void UnmapView(const FileView& view) { UnmapViewOfFile(view.data); }

}  // namespace platform
