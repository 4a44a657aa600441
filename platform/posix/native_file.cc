// The native file calls on POSIX systems. A new file is created under a name
// of random letters and digits with mode 0666, which the system cuts by the
// umask as for any plain creation (the umask is never read or set: it belongs
// to the whole process), and locked with flock. It is moved into place by
// rename, or without replacing by the first of renameat2's RENAME_NOREPLACE,
// link, and a check and rename under the folder's lock that the file system
// supports; the folder is flushed after the move so that the new name is on
// the disk too. Files are opened with O_NONBLOCK, which a plain file ignores,
// so that opening a FIFO never waits for its other end. No state is kept
// between calls: every call is safe from any thread.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/native_file.h"
#include "platform/platform.h"
#include "platform/system_error.h"
#include "platform/utf.h"

namespace platform {
namespace {

using ranvik::Status;

std::string Native(const std::u16string& path) { return Utf8FromUtf16(path); }

int Descriptor(intptr_t handle) { return static_cast<int>(handle); }

// The folder that holds `path`: "." for a bare name.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Puts the folder's entries on the disk, so that a file just moved into it
// keeps its name after a power cut.
Status FlushFolderOf(const std::u16string& path) {
  const int folder = open(FolderOf(Native(path)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return SystemError(path, errno);
  const Status flushed = fsync(folder) == 0 ? Status::OK() : SystemError(path, errno);
  close(folder);
  return flushed;
}

// Opens `path` without waiting for the other end of a FIFO; the descriptor
// blocks as usual afterwards. -1 with errno set on failure.
int OpenWithoutWaiting(const std::string& path, int flags) {
  const int fd = open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  const int status = fcntl(fd, F_GETFL);
  if (status == -1 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// The symbolic links that the system chains at most (its ELOOP limit).
constexpr int kMostLinks = 40;

// The target of the symbolic link `link`, as a path from where the link lies.
bool FollowLink(const std::string& link, std::string* target) {
  char buffer[PATH_MAX];
  const ssize_t length = readlink(link.c_str(), buffer, sizeof buffer);
  if (length < 0) return false;
  if (static_cast<size_t>(length) == sizeof buffer) {
    errno = ENAMETOOLONG;
    return false;
  }
  const std::string text(buffer, static_cast<size_t>(length));
  *target = !text.empty() && text[0] == '/' ? text : FolderOf(link) + "/" + text;
  return true;
}

// True for a link of /proc (where /dev/stdout and /dev/fd/N lead): it names a
// file that a process holds open, whose path may be gone or none at all.
bool NamesAnOpenFile(const std::string& link) {
  char* folder = realpath(FolderOf(link).c_str(), nullptr);
  if (folder == nullptr) return false;
  const bool inProc = std::strncmp(folder, "/proc/", 6) == 0;
  std::free(folder);
  return inProc;
}

// A temporary name is the target's, ".tmp" and six letters and digits.
constexpr size_t kUniqueLength = 6;
const char16_t kTemporaryMark[] = u".tmp";
constexpr size_t kMarkLength = sizeof kTemporaryMark / sizeof kTemporaryMark[0] - 1;
const char kUniqueCharacters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

bool IsUniqueCharacter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// ".tmp" and six characters from the system's random source, which threads
// and processes draw from apart without any state of ours.
bool RandomTail(std::string* tail) {
  unsigned char random[kUniqueLength];
  ssize_t got;
  while ((got = getrandom(random, sizeof random, 0)) < 0 && errno == EINTR) {
  }
  if (got != static_cast<ssize_t>(sizeof random)) return false;
  *tail = ".tmp";
  for (unsigned char r : random) tail->push_back(kUniqueCharacters[r % (sizeof kUniqueCharacters - 1)]);
  return true;
}

// True while the open file still has a name: a sweep of abandoned files may
// have removed it in the moment between its creation and its lock.
bool StillNamed(int fd) {
  struct stat status;
  return fstat(fd, &status) == 0 && status.st_nlink > 0;
}

// link() cannot give the file a second name there (a FAT or FUSE file
// system, say), though it might move it.
bool HasNoHardLinks(int error) { return error == EPERM || error == EOPNOTSUPP || error == ENOSYS; }

// A name relative to the folder `at` (AT_FDCWD: the current one).
struct AtName {
  int at;
  std::string name;
};

// Takes the name `target` for `source` while only the folder's lock keeps
// other writers of this layer from taking it between the check and the move;
// for file systems that can neither rename without replacing nor link.
int MoveUnderFolderLock(const AtName& source, const AtName& target) {
  // A description of its own, whose lock goes when it is closed.
  const int folder = target.at == AT_FDCWD ? open(FolderOf(target.name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                           : openat(target.at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return errno;
  int error = 0;
  while (flock(folder, LOCK_EX) != 0) {
    if (errno != EINTR) {
      error = errno;
      break;
    }
  }
  struct stat status;
  if (error == 0) {
    if (fstatat(target.at, target.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
      error = EEXIST;
    } else if (errno != ENOENT) {
      error = errno;
    } else if (renameat(source.at, source.name.c_str(), target.at, target.name.c_str()) != 0) {
      error = errno;
    }
  }
  close(folder);  // and with it the lock
  return error;
}

// Gives `source` the name `target` only if that name is free: 0 or an errno.
int MoveWithoutReplacing(const AtName& source, const AtName& target) {
  if (renameat2(source.at, source.name.c_str(), target.at, target.name.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // EINVAL: the file system knows no such flag; ENOSYS: the kernel does not.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (linkat(source.at, source.name.c_str(), target.at, target.name.c_str(), 0) == 0) {
    unlinkat(source.at, source.name.c_str(), 0);
    return 0;
  }
  if (!HasNoHardLinks(errno)) return errno;
  return MoveUnderFolderLock(source, target);
}

// Moves `source` to `target`, replacing it or not: 0 or an errno.
int Move(const AtName& source, const AtName& target, bool replace) {
  if (!replace) return MoveWithoutReplacing(source, target);
  return renameat(source.at, source.name.c_str(), target.at, target.name.c_str()) == 0 ? 0 : errno;
}


}  // namespace

Status NativeFile::OpenToRead(const std::u16string& path, NativeFile* file) {
  const int fd = OpenWithoutWaiting(Native(path), O_RDONLY);
  if (fd < 0) return SystemError(path, errno);
  *file = NativeFile(fd, path);
  struct stat status;
  if (fstat(fd, &status) != 0) return SystemError(path, errno);
  if (!S_ISREG(status.st_mode)) {
    file->Close();
    return NotPlainFile(path);
  }
  return Status::OK();
}

Status NativeFile::OpenDeviceToWrite(const std::u16string& path, NativeFile* file) {
  // A plain file reached through /proc (a redirected standard output) is
  // added to, as the shell that opened it would; a device ignores the flag.
  const int fd = OpenWithoutWaiting(Native(path), O_WRONLY | O_APPEND);
  if (fd < 0) return SystemError(path, errno);
  *file = NativeFile(fd, path);
  return Status::OK();
}

Status NativeFile::Size(uint64_t* size) {
  struct stat status;
  if (fstat(Descriptor(handle_), &status) != 0) return SystemError(name_, errno);
  *size = static_cast<uint64_t>(status.st_size);
  return Status::OK();
}

Status NativeFile::OpenToLock(const std::u16string& path, NativeFile* file) {
  // An flock belongs to the open file, so two lock objects of one process
  // exclude each other as two processes do. A link is not followed: it
  // would have the lock file made, or opened, wherever it leads.
  const int fd = open(Native(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0666);
  if (fd < 0 && errno == ELOOP) return LinkNotFollowed(path);
  if (fd < 0) return SystemError(path, errno);
  *file = NativeFile(fd, path);
  return Status::OK();
}

Status NativeFile::CreateBeside(const NativeFolder& folder, const std::u16string& name, NativeFile* file,
                                std::u16string* createdName) {
  const std::u16string path = folder.PathOf(name);
  for (int tries = 0; tries < 100; ++tries) {
    std::string tail;
    if (!RandomTail(&tail)) return SystemError(path, errno);
    const std::string created = Native(name) + tail;
    // 0666: the system takes the umask off (or applies the folder's default
    // ACL), so that what we publish is readable as any other new file is.
    const int fd = openat(Descriptor(folder.handle()), created.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                          0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return SystemError(path, errno);
    NativeFile made(fd, path);
    bool locked = false;
    RANVIK_RETURN_IF_ERROR(made.TryLock(&locked));
    // Not locked: a sweep holds it and removes it. Not named: a sweep took
    // it before the lock. Either way it is the sweep's, and we take another.
    if (!locked || !StillNamed(fd)) continue;
    *file = std::move(made);
    *createdName = Utf16FromUtf8(created);
    return Status::OK();
  }
  return SystemError(path, EEXIST);
}

Status NativeFile::Read(char* buffer, size_t room, size_t* got) {
  for (;;) {
    const ssize_t n = read(Descriptor(handle_), buffer, room);
    if (n >= 0) {
      *got = static_cast<size_t>(n);
      return Status::OK();
    }
    if (errno != EINTR) return SystemError(name_, errno);
  }
}

Status NativeFile::Write(const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = write(Descriptor(handle_), bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return SystemError(name_, errno);
    }
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return Status::OK();
}

Status NativeFile::RestrictToOwner() {
  if (fchmod(Descriptor(handle_), 0600) != 0) return SystemError(name_, errno);
  return Status::OK();
}

Status NativeFile::Flush() {
  // EINVAL and ENOTSUP: a pipe, a terminal or another device that keeps nothing on a disk.
  if (fsync(Descriptor(handle_)) == 0 || errno == EINVAL || errno == ENOTSUP) return Status::OK();
  return SystemError(name_, errno);
}

Status NativeFile::TakeAccessOf(const std::u16string& replaced) {
  struct stat status;
  if (stat(Utf8FromUtf16(replaced).c_str(), &status) != 0) {
    return errno == ENOENT ? Status::OK() : SystemError(replaced, errno);
  }
  const int fd = Descriptor(handle_);
  // The owner first: a change of owner clears the set-user and set-group bits that the mode then sets.
  if (fchown(fd, status.st_uid, status.st_gid) != 0 && errno != EPERM) return SystemError(name_, errno);
  if (fchmod(fd, status.st_mode & 07777) != 0) return SystemError(name_, errno);
  return Status::OK();
}

Status NativeFile::TryLock(bool* taken) {
  for (;;) {
    if (flock(Descriptor(handle_), LOCK_EX | LOCK_NB) == 0) {
      *taken = true;
      return Status::OK();
    }
    if (errno == EWOULDBLOCK) {
      *taken = false;
      return Status::OK();
    }
    if (errno != EINTR) return SystemError(name_, errno);
  }
}

void NativeFile::Close() {
  if (handle_ != kClosed) close(Descriptor(std::exchange(handle_, kClosed)));
}

Status FindWritePlace(const std::u16string& path, WritePlace* place) {
  std::string target = Native(path);
  struct stat status;
  // A folder is left where it is: the move over it fails and says why.
  if (stat(target.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
    *place = WritePlace{true, path};
    return Status::OK();
  }
  for (int links = 0; lstat(target.c_str(), &status) == 0 && S_ISLNK(status.st_mode); ++links) {
    if (links == kMostLinks) return SystemError(path, ELOOP);
    if (NamesAnOpenFile(target)) {
      *place = WritePlace{true, path};
      return Status::OK();
    }
    if (!FollowLink(target, &target)) return SystemError(path, errno);
  }
  *place = WritePlace{false, Utf16FromUtf8(target)};
  return Status::OK();
}

Status MoveIntoPlace(const std::u16string& from, const std::u16string& to, bool replace) {
  const int error = Move(AtName{AT_FDCWD, Native(from)}, AtName{AT_FDCWD, Native(to)}, replace);
  if (error != 0) return SystemError(to, error);
  return FlushFolderOf(to);
}

size_t TemporaryTailLength(const std::u16string& name) {
  const size_t tailLength = kMarkLength + kUniqueLength;
  if (name.size() < tailLength) return 0;
  const size_t mark = name.size() - tailLength;
  if (name.compare(mark, kMarkLength, kTemporaryMark) != 0) return 0;
  for (size_t i = mark + kMarkLength; i < name.size(); ++i) {
    if (!IsUniqueCharacter(name[i])) return 0;
  }
  return tailLength;
}

Status NativeFile::RemoveIfAbandoned(const NativeFolder& folder, const std::u16string& name) {
  const std::u16string path = folder.PathOf(name);
  const std::string native = Native(name);
  const int at = Descriptor(folder.handle());
  // Neither a link followed nor a FIFO waited for: no writer of ours made them.
  const int fd = openat(at, native.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ELOOP ? Status::OK() : SystemError(path, errno);
  NativeFile file(fd, path);
  struct stat opened;
  if (fstat(fd, &opened) != 0) return SystemError(path, errno);
  if (!S_ISREG(opened.st_mode)) return Status::OK();
  bool locked = false;
  RANVIK_RETURN_IF_ERROR(file.TryLock(&locked));
  if (!locked) return Status::OK();  // a writer is still at work on it
  // The name must still be that file: while we hold the lock no writer of
  // ours moves it, and a new temporary file never takes a name in use.
  struct stat named;
  if (fstatat(at, native.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? Status::OK() : SystemError(path, errno);
  }
  if (named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) return Status::OK();
  return folder.Remove(name);
}

Status Exists(const std::u16string& path, bool* exists) {
  struct stat status;
  *exists = lstat(Native(path).c_str(), &status) == 0;
  return *exists || errno == ENOENT ? Status::OK() : SystemError(path, errno);
}

Status CheckFolderIsWritable(const std::u16string& folder) {
  const std::string native = Native(folder);
  if (native.compare(0, 5, "/usr/") == 0) {
    return Status::InvalidArgument(native, "is the installed package's folder, which no release writes into");
  }
  return access(native.c_str(), W_OK) == 0 ? Status::OK() : SystemError(folder, errno);
}

namespace {

// The entries of an open listing, which this closes.
Status ListEntries(DIR* listing, const std::u16string& folder, std::vector<FolderEntry>* entries) {
  Status outcome;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(listing);
    if (entry == nullptr) {
      if (errno != 0) outcome = SystemError(folder, errno);
      break;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    struct stat status;
    const bool known = fstatat(dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0;
    entries->push_back(
        FolderEntry{Utf16FromUtf8(entry->d_name), known && S_ISDIR(status.st_mode), known && S_ISLNK(status.st_mode)});
  }
  closedir(listing);
  return outcome;
}

}  // namespace

Status ListFolder(const std::u16string& folder, std::vector<FolderEntry>* entries) {
  entries->clear();
  DIR* listing = opendir(Native(folder).c_str());
  if (listing == nullptr && errno == ENOTDIR) return Status::NotFound(Native(folder), std::strerror(ENOTDIR));
  if (listing == nullptr) return SystemError(folder, errno);
  return ListEntries(listing, folder, entries);
}

Status NativeFolder::Open(const std::u16string& path, NativeFolder* folder, const std::u16string& shownPath) {
  const int fd = open(path.empty() ? "." : Native(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const std::u16string& shown = shownPath.empty() ? path : shownPath;
  if (fd < 0 && errno == ENOTDIR) return Status::NotFound(Native(shown), std::strerror(ENOTDIR));
  if (fd < 0) return SystemError(shown, errno);
  folder->Close();
  folder->handle_ = fd;
  folder->path_ = path;
  return Status::OK();
}

Status NativeFolder::OpenChild(const std::u16string& name, bool create, NativeFolder* child) const {
  const std::u16string path = PathOf(name);
  const std::string native = Native(name);
  const int at = Descriptor(handle_);
  if (create && mkdirat(at, native.c_str(), 0777) != 0 && errno != EEXIST) return SystemError(path, errno);
  const int fd = openat(at, native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    EntryKind kind = EntryKind::kNone;
    if (KindOf(name, &kind).ok() && kind == EntryKind::kLink) return LinkNotFollowed(path);
    if (error == ENOTDIR) return Status::NotFound(Native(path), std::strerror(ENOTDIR));
    return SystemError(path, error);
  }
  child->Close();
  child->handle_ = fd;
  child->path_ = path;
  return Status::OK();
}

Status NativeFolder::KindOf(const std::u16string& name, EntryKind* kind) const {
  struct stat status;
  if (fstatat(Descriptor(handle_), Native(name).c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    *kind = EntryKind::kNone;
    return errno == ENOENT ? Status::OK() : SystemError(PathOf(name), errno);
  }
  *kind = S_ISLNK(status.st_mode)   ? EntryKind::kLink
          : S_ISREG(status.st_mode) ? EntryKind::kPlainFile
          : S_ISDIR(status.st_mode) ? EntryKind::kFolder
                                    : EntryKind::kOther;
  return Status::OK();
}

Status NativeFolder::Remove(const std::u16string& name) const {
  if (unlinkat(Descriptor(handle_), Native(name).c_str(), 0) == 0 || errno == ENOENT) return Status::OK();
  return SystemError(PathOf(name), errno);
}

Status NativeFolder::Move(const std::u16string& from, const std::u16string& to, bool replace) const {
  const int at = Descriptor(handle_);
  const int error = platform::Move(AtName{at, Native(from)}, AtName{at, Native(to)}, replace);
  if (error != 0) return SystemError(PathOf(to), error);
  return fsync(at) == 0 ? Status::OK() : SystemError(PathOf(to), errno);
}

Status NativeFolder::List(std::vector<FolderEntry>* entries) const {
  entries->clear();
  // A description of its own, so that every listing starts at the beginning.
  const int fd = openat(Descriptor(handle_), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return SystemError(path_, errno);
  DIR* listing = fdopendir(fd);
  if (listing == nullptr) {
    const int error = errno;
    close(fd);
    return SystemError(path_, error);
  }
  return ListEntries(listing, path_, entries);
}

std::u16string NativeFolder::PathOf(const std::u16string& name) const {
  return path_.empty() ? name : path_ + kPathSeparator + name;
}

void NativeFolder::Close() {
  if (handle_ != kClosed) close(Descriptor(std::exchange(handle_, kClosed)));
}

Status RemoveFile(const std::u16string& path) {
  if (unlink(Native(path).c_str()) == 0 || errno == ENOENT) return Status::OK();
  return SystemError(path, errno);
}

Status MakeRunnable(const std::u16string& path) {
  return chmod(Native(path).c_str(), 0755) == 0 ? Status::OK() : SystemError(path, errno);
}

Status RemoveFolder(const std::u16string& path) {
  if (rmdir(Native(path).c_str()) == 0 || errno == ENOENT) return Status::OK();
  return SystemError(path, errno);
}

Status FindPlainFile(const std::u16string& path) {
  struct stat status;
  if (stat(Native(path).c_str(), &status) != 0) return SystemError(path, errno);
  if (!S_ISREG(status.st_mode)) return Status::IOError(Native(path), "not a plain file");
  return Status::OK();
}

Status FileSizeOf(const std::u16string& path, uint64_t* size) {
  struct stat status;
  if (stat(Native(path).c_str(), &status) != 0) return SystemError(path, errno);
  *size = static_cast<uint64_t>(status.st_size);
  return Status::OK();
}

Status AppendToFile(const std::u16string& path, const std::string& bytes) {
  const int fd = open(Native(path).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) return SystemError(path, errno);
  ssize_t written;
  while ((written = write(fd, bytes.data(), bytes.size())) < 0 && errno == EINTR) {
  }
  const int error = errno;
  close(fd);
  if (written < 0) return SystemError(path, error);
  // A second write for the rest could land behind another process's bytes.
  if (static_cast<size_t>(written) != bytes.size()) return Status::IOError(Native(path), "written only in part");
  return Status::OK();
}

Status CreateFolder(const std::u16string& path) {
  const std::string native = Native(path);
  if (mkdir(native.c_str(), 0777) == 0) return Status::OK();
  if (errno != EEXIST) return SystemError(path, errno);
  struct stat status;
  if (stat(native.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return Status::OK();
  return SystemError(path, EEXIST);  // something else has the folder's name
}

}  // namespace platform
