// Whole files on Windows: reads, and writes that appear whole or not at all
// (a new temporary file in the same folder, flushed, then moved into place).
#include <windows.h>

#include <string>

#include "platform/platform.h"
#include "platform/win32/last_error.h"

namespace platform {
namespace {

const wchar_t* Native(const std::u16string& path) { return reinterpret_cast<const wchar_t*>(path.c_str()); }

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Opens a file to read. Delete sharing lets a concurrent replacement move a
// new file over it, as a rename over an open file does elsewhere.
HANDLE OpenToRead(const std::u16string& path) {
  return CreateFileW(Native(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool WriteAll(HANDLE file, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const DWORD chunk = size < (1u << 30) ? static_cast<DWORD>(size) : (1u << 30);
    DWORD written = 0;
    if (!WriteFile(file, bytes, chunk, &written, nullptr)) return Fail();
    if (written == 0) return FailWith(ERROR_WRITE_FAULT);
    bytes += written;
    size -= written;
  }
  return true;
}

// Hands the whole file to `take` chunk by chunk; false when reading or `take` fails.
template <typename Take>
bool ReadChunks(HANDLE file, Take take) {
  char buffer[1 << 16];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) return Fail();
    if (got == 0) return true;
    if (!take(buffer, got)) return false;
  }
}

// Creates a new, empty file beside `path` under a name that nothing else uses.
HANDLE CreateTemporaryBeside(const std::u16string& path, std::u16string* temporaryPath) {
  static unsigned attempt = 0;
  const std::u16string stem = path + u".tmp";
  for (unsigned tries = 0; tries < 100; ++tries) {
    const std::string suffix = std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt++);
    *temporaryPath = stem + std::u16string(suffix.begin(), suffix.end());
    const HANDLE file =
        CreateFileW(Native(*temporaryPath), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  Fail();
  return INVALID_HANDLE_VALUE;
}

bool Discard(HANDLE file, const std::u16string& temporaryPath) {
  CloseHandle(file);
  DeleteFileW(Native(temporaryPath));
  return false;
}

// Flushes and closes a finished temporary file; removes it when that fails.
bool FinishTemporary(HANDLE file, const std::u16string& temporaryPath) {
  bool ok = FlushFileBuffers(file) || Fail();
  ok = (CloseHandle(file) || Fail()) && ok;
  if (!ok) DeleteFileW(Native(temporaryPath));
  return ok;
}

// Copies the whole of `from` into a new temporary file beside `to`.
bool CopyToTemporary(const std::u16string& from, const std::u16string& to, std::u16string* temporaryPath) {
  const HANDLE source = OpenToRead(from);
  if (source == INVALID_HANDLE_VALUE) return Fail();
  const HANDLE target = CreateTemporaryBeside(to, temporaryPath);
  if (target == INVALID_HANDLE_VALUE) {
    CloseHandle(source);
    return false;
  }
  const bool copied = ReadChunks(source, [&](const char* bytes, DWORD size) { return WriteAll(target, bytes, size); });
  CloseHandle(source);
  if (!copied) return Discard(target, *temporaryPath);
  return FinishTemporary(target, *temporaryPath);
}

// Moves a finished temporary file to `path`; `flags` decide whether an existing
// file is replaced. The temporary file is removed when that fails.
bool MoveIntoPlace(const std::u16string& temporaryPath, const std::u16string& path, DWORD flags) {
  if (MoveFileExW(Native(temporaryPath), Native(path), flags | MOVEFILE_WRITE_THROUGH)) return true;
  Fail();
  DeleteFileW(Native(temporaryPath));
  return false;
}

}  // namespace

bool ReadWholeFile(const std::u16string& path, bool* exists, std::string* bytes) {
  bytes->clear();
  *exists = false;
  const HANDLE file = OpenToRead(path);
  if (file == INVALID_HANDLE_VALUE) return IsMissing(GetLastError()) || Fail();
  *exists = true;
  const bool read = ReadChunks(file, [&](const char* chunk, DWORD size) {
    bytes->append(chunk, size);
    return true;
  });
  CloseHandle(file);
  return read;
}

bool WriteFileAtomically(const std::u16string& path, const std::vector<ByteSpan>& parts) {
  std::u16string temporaryPath;
  const HANDLE file = CreateTemporaryBeside(path, &temporaryPath);
  if (file == INVALID_HANDLE_VALUE) return false;
  for (const ByteSpan& part : parts) {
    if (!WriteAll(file, part.data, part.size)) return Discard(file, temporaryPath);
  }
  return FinishTemporary(file, temporaryPath) && MoveIntoPlace(temporaryPath, path, MOVEFILE_REPLACE_EXISTING);
}

bool CopyFileReplacing(const std::u16string& from, const std::u16string& to) {
  std::u16string temporaryPath;
  return CopyToTemporary(from, to, &temporaryPath) && MoveIntoPlace(temporaryPath, to, MOVEFILE_REPLACE_EXISTING);
}

bool CopyFileNoReplace(const std::u16string& from, const std::u16string& to) {
  std::u16string temporaryPath;
  // Without MOVEFILE_REPLACE_EXISTING the move fails when `to` exists, so the
  // name only ever holds a complete copy.
  return CopyToTemporary(from, to, &temporaryPath) && MoveIntoPlace(temporaryPath, to, 0);
}

bool RemoveFile(const std::u16string& path) {
  return DeleteFileW(Native(path)) || IsMissing(GetLastError()) || Fail();
}

bool CreateFolder(const std::u16string& path) {
  if (CreateDirectoryW(Native(path), nullptr)) return true;
  if (GetLastError() != ERROR_ALREADY_EXISTS) return Fail();
  const DWORD attributes = GetFileAttributesW(Native(path));
  return (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) ||
         FailWith(ERROR_ALREADY_EXISTS);
}

}  // namespace platform
