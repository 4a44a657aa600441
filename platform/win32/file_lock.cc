// The file lock on Windows: LockFileEx on a handle of its own, which no
// started program inherits. The locked byte lies far beyond any data, so that
// the lock never stands in the way of reading or writing the file itself.
#include <windows.h>

#include "platform/file_lock.h"
#include "platform/system_error.h"

namespace platform {
namespace {

// The one byte that a holder locks: at offset 2^63 - 1.
constexpr DWORD kLockedOffsetLow = 0xFFFFFFFF;
constexpr DWORD kLockedOffsetHigh = 0x7FFFFFFF;

OVERLAPPED LockedByte() {
  OVERLAPPED where = {};
  where.Offset = kLockedOffsetLow;
  where.OffsetHigh = kLockedOffsetHigh;
  return where;
}

}  // namespace

ranvik::Status FileLock::TryNative(const std::u16string& path, intptr_t* handle) {
  const HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return SystemError(path, GetLastError());
  OVERLAPPED where = LockedByte();
  if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where)) {
    *handle = reinterpret_cast<intptr_t>(file);
    return ranvik::Status::OK();
  }
  const DWORD error = GetLastError();
  CloseHandle(file);
  *handle = kNone;
  return error == ERROR_LOCK_VIOLATION ? ranvik::Status::OK() : SystemError(path, static_cast<int>(error));
}

void FileLock::Release() {
  if (handle_ == kNone) return;
  const HANDLE file = reinterpret_cast<HANDLE>(std::exchange(handle_, kNone));
  OVERLAPPED where = LockedByte();
  UnlockFileEx(file, 0, 1, 0, &where);
  CloseHandle(file);
}

}  // namespace platform
