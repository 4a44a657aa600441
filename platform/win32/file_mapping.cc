// A read-only mapping of the whole file: while a view of it exists, Windows
// refuses to cut the file short (ERROR_USER_MAPPED_FILE), so the view stays
// readable to its end.
#include <windows.h>

#include "platform/file_mapping.h"
#include "platform/system_error.h"

namespace platform {

ranvik::Status MapReadOnly(const NativeFile& file, const std::u16string& path, uint64_t size, const void** data) {
  (void)size;  // the mapping and its view take the whole file
  const HANDLE mapping = CreateFileMappingW(reinterpret_cast<HANDLE>(file.NativeHandle()), nullptr, PAGE_READONLY,
                                            0, 0, nullptr);
  if (mapping == nullptr) return SystemError(path, GetLastError());
  const void* const view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  const DWORD error = GetLastError();
  // The view keeps the mapping alive on its own.
  CloseHandle(mapping);
  if (view == nullptr) return SystemError(path, error);
  *data = view;
  return ranvik::Status::OK();
}

void Unmap(const void* data, uint64_t size) {
  (void)size;
  if (data != nullptr) UnmapViewOfFile(data);
}

}  // namespace platform
