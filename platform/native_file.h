// The few native file calls that the whole-file operations (whole_files.cc)
// and the file lock (file_lock.cc) are built from, one implementation per
// platform: open to read or to lock, create a new file beside another, open a
// device to write, read, write, flush, lock, find where a write must go, move
// into place, and remove a temporary file that its writer left behind. Every
// failure names the file that it is about. Internal to the platform layer.
//
// The implementations keep no state between calls and change nothing of the
// process (not its umask, not its working folder): every function is safe
// from any thread at once, each NativeFile object used by one at a time.
//
// A temporary file (CreateBeside) is locked by the process that made it from
// its creation until it is closed, after it has been moved into place: so a
// temporary file that nobody holds locked was left by a writer that ended
// before it was done, and RemoveIfAbandoned can remove it without harming a
// writer that is still at work, in this process or in another.
#ifndef RANVIK_PLATFORM_NATIVE_FILE_H_
#define RANVIK_PLATFORM_NATIVE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/status.h"
#include "platform/utf.h"

namespace platform {

struct FolderEntry;
class NativeFolder;

// An open file of the system, closed (with the outcome ignored) when it is
// destroyed. Move-only.
class NativeFile {
 public:
  NativeFile() = default;
  ~NativeFile() { Close(); }
  NativeFile(NativeFile&& other) noexcept : handle_(std::exchange(other.handle_, kClosed)), name_(other.name_) {}
  NativeFile& operator=(NativeFile&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = std::exchange(other.handle_, kClosed);
      name_ = other.name_;
    }
    return *this;
  }
  NativeFile(const NativeFile&) = delete;
  NativeFile& operator=(const NativeFile&) = delete;

  // Opens an existing plain file to read. Others may read it too, and may
  // replace it by moving another file over its name. NotFound when there is
  // none; a folder, a device or a pipe is refused (NotPlainFile) without
  // waiting for a writer at its other end.
  static ranvik::Status OpenToRead(const std::u16string& path, NativeFile* file);

  // Opens the file `path` to hold its lock (TryLock), creating an empty one
  // when there is none, without waiting when something else stands there;
  // a link there is refused (LinkNotFollowed), never followed.
  // No started program inherits it. Others may open, lock, replace and
  // remove it too.
  static ranvik::Status OpenToLock(const std::u16string& path, NativeFile* file);

  // Creates a new, empty file beside `name` in `folder` under a temporary
  // name that nothing else uses (one that TemporaryTailLength recognises),
  // with the permissions that a plain new file there gets (on POSIX systems
  // 0666 less the umask, which the system takes off), locked (see above), and
  // puts that name in *createdName. Failures of the new file name `name`,
  // which it is made to become.
  static ranvik::Status CreateBeside(const NativeFolder& folder, const std::u16string& name, NativeFile* file,
                                     std::u16string* createdName);

  // Opens an existing device (a terminal, the null device, a pipe) to write,
  // never creating a file, and without waiting for a reader of a pipe: a pipe
  // that nobody reads is a failure.
  static ranvik::Status OpenDeviceToWrite(const std::u16string& path, NativeFile* file);

  // Removes the temporary file `name` of `folder` unless a writer still holds
  // it locked. Ok when it is gone, when it is still held (and stays), and
  // when it is no plain file (and stays: no writer of ours made it).
  static ranvik::Status RemoveIfAbandoned(const NativeFolder& folder, const std::u16string& name);

  bool IsOpen() const { return handle_ != kClosed; }
  // The descriptor or HANDLE, for the calls that the platform's file image
  // makes on it (a mapping); it stays this object's to close.
  intptr_t NativeHandle() const { return handle_; }

  // The number of bytes in the file now.
  ranvik::Status Size(uint64_t* size);
  // Reads up to `room` bytes; *got is 0 at the end of the file.
  ranvik::Status Read(char* buffer, size_t room, size_t* got);
  // Writes all `size` bytes.
  ranvik::Status Write(const void* data, size_t size);
  // Puts the written bytes on the disk (a device has nothing to put there).
  // The file stays open.
  ranvik::Status Flush();
  // Gives the file the permissions of the file at `replaced`, which it is
  // to replace, and on POSIX systems its owner and group where the system
  // lets the process give them (a superuser's may); nothing when there is no
  // such file. Windows keeps nothing of the kind for a file to take.
  ranvik::Status TakeAccessOf(const std::u16string& replaced);
  // Lets only the file's owner read or write it from now on (mode 0600 on
  // POSIX). On Windows the file keeps the access rights of its folder.
  ranvik::Status RestrictToOwner();
  // Takes the exclusive lock of the file if no other open file holds it, and
  // keeps it until this one is closed; *taken tells whether it did.
  ranvik::Status TryLock(bool* taken);

 private:
  static constexpr intptr_t kClosed = -1;  // also the value of Win32's INVALID_HANDLE_VALUE

  NativeFile(intptr_t handle, const std::u16string& name) : handle_(handle), name_(name) {}
  void Close();

  intptr_t handle_ = kClosed;  // a descriptor or a HANDLE
  std::u16string name_;        // the path that failures name
};

// What stands at a name, a link not followed.
enum class EntryKind { kNone, kPlainFile, kFolder, kLink, kOther };

// A folder held open, whose names the calls that take it reach from the
// folder itself. On POSIX systems that is its descriptor and the *at calls
// (openat with O_NOFOLLOW), so that no name is looked up through the
// folder's path again and a level replaced by a link meanwhile is refused as
// well; on Windows it is its path, each level of which was checked to be no
// reparse point (FILE_FLAG_OPEN_REPARSE_POINT) when it was opened. Move-only.
class NativeFolder {
 public:
  NativeFolder() = default;
  ~NativeFolder() { Close(); }
  NativeFolder(NativeFolder&& other) noexcept
      : handle_(std::exchange(other.handle_, kClosed)), path_(std::move(other.path_)) {}
  NativeFolder& operator=(NativeFolder&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = std::exchange(other.handle_, kClosed);
      path_ = std::move(other.path_);
    }
    return *this;
  }
  NativeFolder(const NativeFolder&) = delete;
  NativeFolder& operator=(const NativeFolder&) = delete;

  // Opens the folder `path` (empty: the current folder), following the links
  // on the way and at its end, as the operator placed them. A failure names
  // `shownPath`, the file in it that was to be reached, when one is given.
  static ranvik::Status Open(const std::u16string& path, NativeFolder* folder,
                             const std::u16string& shownPath = std::u16string());

  // Opens the folder `name` of this one, created first when missing and
  // `create`, without following a link: a link there is refused
  // (LinkNotFollowed), and so is anything else that is no folder.
  ranvik::Status OpenChild(const std::u16string& name, bool create, NativeFolder* child) const;

  ranvik::Status KindOf(const std::u16string& name, EntryKind* kind) const;

  // Removes the entry `name`, a link as itself; ok when there is none.
  ranvik::Status Remove(const std::u16string& name) const;

  // Moves the entry `from` to the name `to` of the same folder for good (see
  // MoveIntoPlace), a link at `to` replaced as itself, never followed.
  ranvik::Status Move(const std::u16string& from, const std::u16string& to, bool replace) const;

  // Its entries, as ListFolder gives them.
  ranvik::Status List(std::vector<FolderEntry>* entries) const;

  // The path of `name` in it, as failures name it.
  std::u16string PathOf(const std::u16string& name) const;
  const std::u16string& path() const { return path_; }
  intptr_t handle() const { return handle_; }

 private:
  static constexpr intptr_t kClosed = -1;
  void Close();

  intptr_t handle_ = kClosed;  // a descriptor on POSIX systems; unused on Windows
  std::u16string path_;        // empty for the current folder
};

// Opens the folder that holds `path`, links followed, and gives the name
// of `path` in it.
ranvik::Status OpenFolderOf(const std::u16string& path, NativeFolder* folder, std::u16string* name);

// As OpenFolderOf for `path` below `root` (empty: the current folder): `root`
// is opened with its links followed, every level below it with none
// (LinkNotFollowed).
ranvik::Status OpenInside(const std::u16string& root, const std::u16string& path, NativeFolder* folder,
                          std::u16string* name);

// Opens the folder `path`, which is `root` or lies below it, as OpenInside does.
ranvik::Status OpenFolderInside(const std::u16string& root, const std::u16string& path, NativeFolder* folder);

// The refusal of a link where none is followed.
inline ranvik::Status LinkNotFollowed(const std::u16string& path) {
  return ranvik::Status::InvalidArgument(Utf8FromUtf16(path),
                                         "a symbolic link (or other reparse point), which is not followed here");
}

// The refusals of a file to read, the same on every platform: no plain file
// where only one will do, an empty one where bytes are needed, and one larger
// than what its reader allows.
inline ranvik::Status NotPlainFile(const std::u16string& path) {
  return ranvik::Status::InvalidArgument(Utf8FromUtf16(path), "not a plain file (a folder, a device or a pipe)");
}
inline ranvik::Status EmptyFile(const std::u16string& path) {
  return ranvik::Status::InvalidArgument(Utf8FromUtf16(path), "the file is empty");
}
inline ranvik::Status FileTooLarge(const std::u16string& path, uint64_t sizeLimit) {
  return ranvik::Status::TooLarge(Utf8FromUtf16(path),
                                  "larger than the " + std::to_string(sizeLimit) + " bytes it may hold");
}

// Where the bytes of a write to a path go.
struct WritePlace {
  // A device (or a file that the process holds open, as /dev/stdout names
  // it) takes the bytes where it is: it has no folder to hold a temporary
  // file, and replacing it would put a plain file in its place.
  bool inPlace;
  // Otherwise the plain file to replace whole (or to create): the path with
  // its symbolic links followed, so that a link stays a link to the new file.
  std::u16string path;
};

ranvik::Status FindWritePlace(const std::u16string& path, WritePlace* place);

// Moves the file `from` to the name `to` for good: once this returns ok, the
// file is under its new name also after a power cut. Without `replace` it
// fails when `to` exists, also where the file system has no hard links: two
// such moves of this layer to one name never both succeed. Failures name `to`.
// NativeFolder::Move does the same within one open folder.
ranvik::Status MoveIntoPlace(const std::u16string& from, const std::u16string& to, bool replace);

// The length of the part that CreateBeside puts behind the target's file name
// when `name` (a file name without folder) ends with one, otherwise 0.
size_t TemporaryTailLength(const std::u16string& name);

}  // namespace platform

#endif  // RANVIK_PLATFORM_NATIVE_FILE_H_
