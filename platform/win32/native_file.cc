// The native file calls on Windows. A new file is made under a name of this
// process that nothing else uses and moved into place by MoveFileExW, which
// writes the move through to the disk before it returns. What GetFileType
// does not call a disk file is a device: a console, NUL or a pipe.
#include <windows.h>

#include <string>

#include "platform/native_file.h"
#include "platform/platform.h"
#include "platform/system_error.h"

namespace platform {
namespace {

using ranvik::Status;

const wchar_t* Native(const std::u16string& path) { return reinterpret_cast<const wchar_t*>(path.c_str()); }

HANDLE Handle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

intptr_t Value(HANDLE handle) { return reinterpret_cast<intptr_t>(handle); }

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

bool IsDiskFile(HANDLE handle) { return GetFileType(handle) == FILE_TYPE_DISK; }

// The path of the file that an open handle reaches, links followed.
bool FinalPath(HANDLE handle, std::u16string* path) {
  wchar_t buffer[32768];  // the longest path that Windows knows
  const DWORD length = GetFinalPathNameByHandleW(handle, buffer, sizeof buffer / sizeof buffer[0], FILE_NAME_NORMALIZED);
  if (length == 0 || length >= sizeof buffer / sizeof buffer[0]) return false;
  path->assign(reinterpret_cast<const char16_t*>(buffer), length);
  return true;
}

}  // namespace

Status NativeFile::OpenToRead(const std::u16string& path, NativeFile* file) {
  // Delete sharing lets a concurrent replacement move a new file over it, as a
  // rename over an open file does elsewhere.
  const HANDLE handle = CreateFileW(Native(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return SystemError(path, GetLastError());
  *file = NativeFile(Value(handle), path);
  if (!IsDiskFile(handle)) {
    file->Close();
    return NotPlainFile(path);
  }
  return Status::OK();
}

Status NativeFile::OpenDeviceToWrite(const std::u16string& path, NativeFile* file) {
  const HANDLE handle = CreateFileW(Native(path), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return SystemError(path, GetLastError());
  *file = NativeFile(Value(handle), path);
  return Status::OK();
}

Status NativeFile::Size(uint64_t* size) {
  LARGE_INTEGER bytes;
  if (!GetFileSizeEx(Handle(handle_), &bytes)) return SystemError(name_, GetLastError());
  *size = static_cast<uint64_t>(bytes.QuadPart);
  return Status::OK();
}

Status NativeFile::CreateBeside(const std::u16string& path, NativeFile* file, std::u16string* createdPath) {
  static unsigned attempt = 0;
  for (unsigned tries = 0; tries < 100; ++tries) {
    const std::string suffix = ".tmp" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt++);
    const std::u16string created = path + std::u16string(suffix.begin(), suffix.end());
    const HANDLE handle =
        CreateFileW(Native(created), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      *file = NativeFile(Value(handle), path);
      *createdPath = created;
      return Status::OK();
    }
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  return SystemError(path, GetLastError());
}

Status NativeFile::Read(char* buffer, size_t room, size_t* got) {
  const DWORD chunk = room < (1u << 30) ? static_cast<DWORD>(room) : (1u << 30);
  DWORD read = 0;
  if (!ReadFile(Handle(handle_), buffer, chunk, &read, nullptr)) return SystemError(name_, GetLastError());
  *got = read;
  return Status::OK();
}

Status NativeFile::Write(const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const DWORD chunk = size < (1u << 30) ? static_cast<DWORD>(size) : (1u << 30);
    DWORD written = 0;
    if (!WriteFile(Handle(handle_), bytes, chunk, &written, nullptr)) return SystemError(name_, GetLastError());
    if (written == 0) return SystemError(name_, ERROR_WRITE_FAULT);
    bytes += written;
    size -= written;
  }
  return Status::OK();
}

Status NativeFile::FlushAndClose() {
  // A device keeps nothing on a disk.
  const bool flushes = !IsDiskFile(Handle(handle_)) || FlushFileBuffers(Handle(handle_));
  const Status flushed = flushes ? Status::OK() : SystemError(name_, GetLastError());
  const bool closed = CloseHandle(Handle(std::exchange(handle_, kClosed)));
  if (!flushed.ok()) return flushed;
  return closed ? Status::OK() : SystemError(name_, GetLastError());
}

void NativeFile::Close() {
  if (handle_ != kClosed) CloseHandle(Handle(std::exchange(handle_, kClosed)));
}

Status FindWritePlace(const std::u16string& path, WritePlace* place) {
  *place = WritePlace{false, path};
  // No access at all is enough to tell the kind of file; links are followed.
  // Nothing there (or a dangling link) leaves the name to the new file.
  const HANDLE handle = CreateFileW(Native(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Status::OK();
  const DWORD attributes = GetFileAttributesW(Native(path));
  const bool linked = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  bool found = true;
  if (!IsDiskFile(handle)) {
    place->inPlace = true;
  } else if (linked) {
    found = FinalPath(handle, &place->path);
  }
  const DWORD error = GetLastError();
  CloseHandle(handle);
  return found ? Status::OK() : SystemError(path, error);
}

Status MoveIntoPlace(const std::u16string& from, const std::u16string& to, bool replace) {
  const DWORD flags = (replace ? MOVEFILE_REPLACE_EXISTING : 0) | MOVEFILE_WRITE_THROUGH;
  if (MoveFileExW(Native(from), Native(to), flags)) return Status::OK();
  return SystemError(to, GetLastError());
}

Status RemoveFile(const std::u16string& path) {
  if (DeleteFileW(Native(path)) || IsMissing(GetLastError())) return Status::OK();
  return SystemError(path, GetLastError());
}

Status CreateFolder(const std::u16string& path) {
  if (CreateDirectoryW(Native(path), nullptr)) return Status::OK();
  if (GetLastError() != ERROR_ALREADY_EXISTS) return SystemError(path, GetLastError());
  const DWORD attributes = GetFileAttributesW(Native(path));
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Status::OK();
  return SystemError(path, ERROR_ALREADY_EXISTS);  // something else has the folder's name
}

}  // namespace platform
