// The native file calls on Windows. A new file is made under a name of this
// process and a random number that nothing else uses, locked with LockFileEx,
// and moved into place while it is still open by MoveFileExW (without
// MOVEFILE_REPLACE_EXISTING when it must not replace), which writes the move
// through to the disk before it returns. No state is kept between calls:
// every call is safe from any thread. Files are opened with delete sharing so that they
// can be moved and removed while open, as on POSIX systems. What GetFileType
// does not call a disk file is a device: a console, NUL or a pipe.
#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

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

bool IsDiskFile(HANDLE handle) { return GetFileType(handle) == FILE_TYPE_DISK; }

// The path of the file that an open handle reaches, links followed.
bool FinalPath(HANDLE handle, std::u16string* path) {
  wchar_t buffer[32768];  // the longest path that Windows knows
  const DWORD length = GetFinalPathNameByHandleW(handle, buffer, sizeof buffer / sizeof buffer[0], FILE_NAME_NORMALIZED);
  if (length == 0 || length >= sizeof buffer / sizeof buffer[0]) return false;
  path->assign(reinterpret_cast<const char16_t*>(buffer), length);
  return true;
}

const char16_t kTemporaryMark[] = u".tmp";
constexpr size_t kMarkLength = sizeof kTemporaryMark / sizeof kTemporaryMark[0] - 1;

// ".tmp<process id>-<random number>": the system's random source keeps the
// names of threads apart without any state of ours.
bool RandomTail(std::u16string* tail) {
  uint32_t random = 0;
  if (BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&random), sizeof random, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
    SetLastError(ERROR_GEN_FAILURE);
    return false;
  }
  const std::string text = ".tmp" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(random);
  tail->assign(text.begin(), text.end());
  return true;
}

bool IsDigits(const std::u16string& text, size_t begin, size_t end) {
  if (begin >= end) return false;
  for (size_t i = begin; i < end; ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
  }
  return true;
}

// The lock is one byte far beyond the end of any real file: Windows locks are
// mandatory, and one over the data would keep readers out of it.
OVERLAPPED LockedRange() {
  OVERLAPPED range = {};
  range.Offset = 0xFFFFFFFF;
  range.OffsetHigh = 0x7FFFFFFF;
  return range;
}

// True while the open file is not marked for removal: a sweep of abandoned
// files may have removed it in the moment between its creation and its lock.
bool StillNamed(HANDLE handle) {
  FILE_STANDARD_INFO standard = {};
  return GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) &&
         !standard.DeletePending;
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

Status NativeFile::OpenToLock(const std::u16string& path, NativeFile* file) {
  // A reparse point is opened as itself, and refused: it would have the lock
  // file made, or opened, wherever it leads.
  const HANDLE handle = CreateFileW(Native(path), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return SystemError(path, GetLastError());
  *file = NativeFile(Value(handle), path);
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(handle, &information)) return SystemError(path, GetLastError());
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    file->Close();
    return LinkNotFollowed(path);
  }
  return Status::OK();
}

Status NativeFile::CreateBeside(const NativeFolder& folder, const std::u16string& name, NativeFile* file,
                                std::u16string* createdName) {
  const std::u16string path = folder.PathOf(name);
  for (unsigned tries = 0; tries < 100; ++tries) {
    std::u16string tail;
    if (!RandomTail(&tail)) break;
    const std::u16string created = name + tail;
    // Others may read it and write it (a download into a scratch file opens
    // it by name), and a sweep may open it to see whether it is held.
    const HANDLE handle = CreateFileW(Native(folder.PathOf(created)), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (GetLastError() != ERROR_FILE_EXISTS) break;
      continue;
    }
    NativeFile made(Value(handle), path);
    bool locked = false;
    RANVIK_RETURN_IF_ERROR(made.TryLock(&locked));
    // Not locked: a sweep holds it and removes it. Not named: a sweep took
    // it before the lock. Either way it is the sweep's, and we take another.
    if (!locked || !StillNamed(handle)) continue;
    *file = std::move(made);
    *createdName = created;
    return Status::OK();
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

// A user's own folders grant only that user (and the administrators) access.
Status NativeFile::RestrictToOwner() { return Status::OK(); }

Status NativeFile::Flush() {
  // A device keeps nothing on a disk.
  if (!IsDiskFile(Handle(handle_)) || FlushFileBuffers(Handle(handle_))) return Status::OK();
  return SystemError(name_, GetLastError());
}

Status NativeFile::TakeAccessOf(const std::u16string&) { return Status::OK(); }

Status NativeFile::TryLock(bool* taken) {
  OVERLAPPED range = LockedRange();
  *taken = LockFileEx(Handle(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range);
  if (*taken || GetLastError() == ERROR_LOCK_VIOLATION) return Status::OK();
  return SystemError(name_, GetLastError());
}

void NativeFile::Close() {
  if (handle_ == kClosed) return;
  const HANDLE handle = Handle(std::exchange(handle_, kClosed));
  // The system gives a lock back on close only in its own time; the next
  // holder should not wait for that. Unlocking a file that holds no lock
  // fails and changes nothing.
  OVERLAPPED range = LockedRange();
  UnlockFileEx(handle, 0, 1, 0, &range);
  CloseHandle(handle);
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

size_t TemporaryTailLength(const std::u16string& name) {
  const size_t dash = name.rfind(u'-');
  if (dash == std::u16string::npos) return 0;
  const size_t mark = name.rfind(kTemporaryMark, dash);
  if (mark == std::u16string::npos) return 0;
  const bool numbers = IsDigits(name, mark + kMarkLength, dash) && IsDigits(name, dash + 1, name.size());
  return numbers ? name.size() - mark : 0;
}

Status NativeFile::RemoveIfAbandoned(const NativeFolder& folder, const std::u16string& name) {
  const std::u16string path = folder.PathOf(name);
  // The open that removes it is the one that holds the lock, so it can only
  // remove the very file that nobody held. A link is opened as itself.
  const HANDLE handle = CreateFileW(Native(path), GENERIC_READ | DELETE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A writer that shares nothing still holds it.
    return IsMissing(error) || error == ERROR_SHARING_VIOLATION ? Status::OK() : SystemError(path, error);
  }
  NativeFile file(Value(handle), path);
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(handle, &information)) return SystemError(path, GetLastError());
  if ((information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    return Status::OK();
  }
  bool locked = false;
  RANVIK_RETURN_IF_ERROR(file.TryLock(&locked));
  if (!locked) return Status::OK();  // a writer is still at work on it
  FILE_DISPOSITION_INFO disposition = {TRUE};
  if (!SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition)) {
    return SystemError(path, GetLastError());
  }
  return Status::OK();  // gone when the handle closes
}

Status Exists(const std::u16string& path, bool* exists) {
  *exists = GetFileAttributesW(Native(path)) != INVALID_FILE_ATTRIBUTES;
  return *exists || IsMissing(GetLastError()) ? Status::OK() : SystemError(path, GetLastError());
}

Status CheckFolderIsWritable(const std::u16string&) { return Status::OK(); }

Status ListFolder(const std::u16string& folder, std::vector<FolderEntry>* entries) {
  entries->clear();
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(Native(folder + u"\\*"), &found);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A file in the folder's place is no folder either.
    const DWORD attributes = GetFileAttributesW(Native(folder));
    const bool isFile = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    return SystemError(folder, isFile ? ERROR_PATH_NOT_FOUND : error);
  }
  do {
    const std::u16string name = reinterpret_cast<const char16_t*>(found.cFileName);
    if (name == u"." || name == u"..") continue;
    const bool isLink = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !isLink;
    entries->push_back(FolderEntry{name, isFolder, isLink});
  } while (FindNextFileW(search, &found));
  const DWORD error = GetLastError();
  FindClose(search);
  return error == ERROR_NO_MORE_FILES ? Status::OK() : SystemError(folder, error);
}

Status RemoveFile(const std::u16string& path) {
  if (DeleteFileW(Native(path)) || IsMissing(GetLastError())) return Status::OK();
  return SystemError(path, GetLastError());
}

Status MakeRunnable(const std::u16string&) { return Status::OK(); }

Status RemoveFolder(const std::u16string& path) {
  if (RemoveDirectoryW(Native(path)) || IsMissing(GetLastError())) return Status::OK();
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

// A folder is held by its path; each level that OpenChild opens was looked
// at as itself (GetFileAttributesW does not follow a reparse point) and
// refused when it is one.
Status NativeFolder::Open(const std::u16string& path, NativeFolder* folder, const std::u16string& shownPath) {
  const std::u16string& shown = shownPath.empty() ? path : shownPath;
  const DWORD attributes = GetFileAttributesW(path.empty() ? L"." : Native(path));
  if (attributes == INVALID_FILE_ATTRIBUTES) return SystemError(shown, GetLastError());
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return SystemError(shown, ERROR_PATH_NOT_FOUND);
  folder->path_ = path;
  return Status::OK();
}

Status NativeFolder::OpenChild(const std::u16string& name, bool create, NativeFolder* child) const {
  const std::u16string path = PathOf(name);
  if (create && !CreateDirectoryW(Native(path), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    return SystemError(path, GetLastError());
  }
  const DWORD attributes = GetFileAttributesW(Native(path));
  if (attributes == INVALID_FILE_ATTRIBUTES) return SystemError(path, GetLastError());
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return LinkNotFollowed(path);
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return SystemError(path, ERROR_PATH_NOT_FOUND);
  child->path_ = path;
  return Status::OK();
}

Status NativeFolder::KindOf(const std::u16string& name, EntryKind* kind) const {
  const DWORD attributes = GetFileAttributesW(Native(PathOf(name)));
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    *kind = EntryKind::kNone;
    return IsMissing(GetLastError()) ? Status::OK() : SystemError(PathOf(name), GetLastError());
  }
  *kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? EntryKind::kLink
          : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0   ? EntryKind::kFolder
          : (attributes & FILE_ATTRIBUTE_DEVICE) != 0      ? EntryKind::kOther
                                                           : EntryKind::kPlainFile;
  return Status::OK();
}

Status NativeFolder::Remove(const std::u16string& name) const { return RemoveFile(PathOf(name)); }

Status NativeFolder::Move(const std::u16string& from, const std::u16string& to, bool replace) const {
  return MoveIntoPlace(PathOf(from), PathOf(to), replace);
}

Status NativeFolder::List(std::vector<FolderEntry>* entries) const {
  return ListFolder(path_.empty() ? u"." : path_, entries);
}

std::u16string NativeFolder::PathOf(const std::u16string& name) const {
  return path_.empty() ? name : path_ + kPathSeparator + name;
}

void NativeFolder::Close() { handle_ = kClosed; }

}  // namespace platform
