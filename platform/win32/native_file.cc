// The native file calls on Windows. A new file is made under a name of this
// process that nothing else uses and moved into place by MoveFileExW, which
// writes the move through to the disk before it returns.
#include <windows.h>

#include <string>

#include "platform/native_file.h"
#include "platform/platform.h"
#include "platform/system_error.h"
#include "platform/utf.h"

namespace platform {
namespace {

using ranvik::Status;

const wchar_t* Native(const std::u16string& path) { return reinterpret_cast<const wchar_t*>(path.c_str()); }

HANDLE Handle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

intptr_t Value(HANDLE handle) { return reinterpret_cast<intptr_t>(handle); }

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

}  // namespace

Status NativeFile::OpenToRead(const std::u16string& path, NativeFile* file) {
  // Delete sharing lets a concurrent replacement move a new file over it, as a
  // rename over an open file does elsewhere.
  const HANDLE handle = CreateFileW(Native(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return SystemError(path, GetLastError());
  *file = NativeFile(Value(handle), path);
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
  const Status flushed = FlushFileBuffers(Handle(handle_)) ? Status::OK() : SystemError(name_, GetLastError());
  const bool closed = CloseHandle(Handle(std::exchange(handle_, kClosed)));
  if (!flushed.ok()) return flushed;
  return closed ? Status::OK() : SystemError(name_, GetLastError());
}

void NativeFile::Close() {
  if (handle_ != kClosed) CloseHandle(Handle(std::exchange(handle_, kClosed)));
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

Status FindPlainFile(const std::u16string& path) {
  const DWORD attributes = GetFileAttributesW(Native(path));
  if (attributes == INVALID_FILE_ATTRIBUTES) return SystemError(path, GetLastError());
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
    return Status::IOError(Utf8FromUtf16(path), "not a plain file");
  }
  return Status::OK();
}

Status FileSizeOf(const std::u16string& path, uint64_t* size) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(Native(path), GetFileExInfoStandard, &data)) return SystemError(path, GetLastError());
  *size = static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
  return Status::OK();
}

Status AppendToFile(const std::u16string& path, const std::string& bytes) {
  // With append access alone, every write goes to the end of the file as one piece.
  const HANDLE file = CreateFileW(Native(path), FILE_APPEND_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return SystemError(path, GetLastError());
  DWORD written = 0;
  const bool wrote = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (!wrote) return SystemError(path, error);
  if (written != bytes.size()) return Status::IOError(Utf8FromUtf16(path), "written only in part");
  return Status::OK();
}

Status CreateFolder(const std::u16string& path) {
  if (CreateDirectoryW(Native(path), nullptr)) return Status::OK();
  if (GetLastError() != ERROR_ALREADY_EXISTS) return SystemError(path, GetLastError());
  const DWORD attributes = GetFileAttributesW(Native(path));
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Status::OK();
  return SystemError(path, ERROR_ALREADY_EXISTS);  // something else has the folder's name
}

}  // namespace platform
