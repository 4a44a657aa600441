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

#include "platform/status.h"
#include "platform/utf.h"

namespace platform {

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
  // when there is none, without waiting when something else stands there.
  // No started program inherits it. Others may open, lock, replace and
  // remove it too.
  static ranvik::Status OpenToLock(const std::u16string& path, NativeFile* file);

  // Creates a new, empty file beside `path` under a temporary name that
  // nothing else uses (one that TemporaryTailLength recognises), with the
  // permissions that a plain new file there gets (on POSIX systems 0666 less
  // the umask, which the system takes off), locked (see above), and puts that
  // name in *createdPath. Failures of the new file name `path`,
  // which it is made to become.
  static ranvik::Status CreateBeside(const std::u16string& path, NativeFile* file, std::u16string* createdPath);

  // Opens an existing device (a terminal, the null device, a pipe) to write,
  // never creating a file, and without waiting for a reader of a pipe: a pipe
  // that nobody reads is a failure.
  static ranvik::Status OpenDeviceToWrite(const std::u16string& path, NativeFile* file);

  // Removes the temporary file `path` unless a writer still holds it locked.
  // Ok when it is gone, when it is still held (and stays), and when it is no
  // plain file (and stays: no writer of ours made it).
  static ranvik::Status RemoveIfAbandoned(const std::u16string& path);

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
ranvik::Status MoveIntoPlace(const std::u16string& from, const std::u16string& to, bool replace);

// The length of the part that CreateBeside puts behind the target's file name
// when `name` (a file name without folder) ends with one, otherwise 0.
size_t TemporaryTailLength(const std::u16string& name);

}  // namespace platform

#endif  // RANVIK_PLATFORM_NATIVE_FILE_H_
