// The operating-system services that both programs need, behind one small
// interface. Paths and arguments are UTF-16 texts everywhere in our code; each
// implementation converts them to its native form at this boundary.
//
// Every call that can fail returns a ranvik::Status: ok, or a kind and
// "PATH: reason" with the system's own reason. NotFound tells that nothing
// has the name; the system's other refusals are IOError.
//
// One implementation per platform (platform/posix, platform/win32), and the
// whole-file operations written once over their native calls (whole_files.cc).
// The layer keeps no state of its own and changes nothing that belongs to the
// whole process (the umask, the working folder): every call is safe from any
// number of threads at once, each object used by one thread at a time.
//
// File modes on POSIX systems: a file that this layer writes, new or in
// place of another, gets what a plain creation gives there, 0666 less the
// umask (or the folder's default ACL), as the system applies it; only
// WriteFileKeepingAccess keeps those of the file it replaces.
#ifndef RANVIK_PLATFORM_PLATFORM_H_
#define RANVIK_PLATFORM_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/status.h"

namespace platform {

// The separator between path components ('/' or '\').
extern const char16_t kPathSeparator;

// ---- This process ---------------------------------------------------------

// The process's arguments, argument 0 being the program. On Windows they are
// split from the wide command line and argc/argv are not used.
ranvik::Status CommandLineArguments(int argc, char** argv, std::vector<std::u16string>* arguments);

// The full path of the running program's file.
ranvik::Status RunningProgramPath(std::u16string* path);

// `path` as a full path: a relative one is taken from the current folder.
// The path need not exist; links in it are kept.
ranvik::Status FullPath(const std::u16string& path, std::u16string* fullPath);

// Lets a write beyond the process's file-size limit fail with an error (which
// the writer can undo) rather than end the process halfway. Where the system
// has no such limit there is nothing to do.
void FailWritesBeyondFileSizeLimit();

// ---- A whole file held for reading ----------------------------------------

// The bytes of a whole plain file, readable for as long as the object lives.
// Open reads them into memory: a copy that nothing outside the process can
// change, for files that others may rewrite or cut short meanwhile. Map maps
// the file read-only instead, without reading it: only for a file that is
// replaced by moving a new one over its name and never rewritten in place,
// because on POSIX systems a mapped page that the file no longer holds ends
// the process (SIGBUS); Windows refuses to cut a mapped file short, and to
// replace it. Move-only; an empty object holds nothing. Its bytes may be read
// from any number of threads at once.
class FileImage {
 public:
  FileImage() = default;
  ~FileImage() { Free(); }
  FileImage(FileImage&& other) noexcept : data_(other.data_), size_(other.size_), mapped_(other.mapped_) {
    other.Forget();
  }
  FileImage& operator=(FileImage&& other) noexcept {
    if (this != &other) {
      Free();
      data_ = other.data_;
      size_ = other.size_;
      mapped_ = other.mapped_;
      other.Forget();
    }
    return *this;
  }
  FileImage(const FileImage&) = delete;
  FileImage& operator=(const FileImage&) = delete;

  // Takes the whole of an existing plain file into *image, which gives up
  // any earlier bytes. A folder, a device, a pipe and an empty file are
  // refused without waiting for anything; so is a file of more than
  // `sizeLimit` bytes (TooLarge), before any of it is read, and a file that
  // memory cannot hold (OutOfMemory). Open reads the file; a file cut short
  // while it is read holds what was read. Map maps it (see above).
  static ranvik::Status Open(const std::u16string& path, uint64_t sizeLimit, FileImage* image);
  static ranvik::Status Map(const std::u16string& path, uint64_t sizeLimit, FileImage* image);

  const uint8_t* data() const { return data_; }
  uint64_t size() const { return size_; }

 private:
  FileImage(const uint8_t* data, uint64_t size, bool mapped) : data_(data), size_(size), mapped_(mapped) {}
  void Free();
  void Forget() {
    data_ = nullptr;
    size_ = 0;
    mapped_ = false;
  }

  const uint8_t* data_ = nullptr;
  uint64_t size_ = 0;
  bool mapped_ = false;  // a mapping to unmap rather than memory to free
};

// ---- Whole files ----------------------------------------------------------

// A run of bytes to write.
struct ByteSpan {
  const void* data;
  size_t size;
};

// Reads a whole plain file into *bytes. NotFound when there is no file of
// that name; a folder, a device or a pipe is refused without waiting for it,
// and a file of more than `sizeLimit` bytes (TooLarge) before it is read.
ranvik::Status ReadWholeFile(const std::u16string& path, uint64_t sizeLimit, std::string* bytes);

// Reads the first `count` bytes of a plain file (all of a shorter one) into
// *start and its size into *size, refusing what ReadWholeFile refuses: for a
// look at a file's header before it is read whole.
ranvik::Status ReadFileStart(const std::u16string& path, size_t count, std::string* start, uint64_t* size);

// Ok when a plain file (no folder, no device) stands at `path`, links
// followed; NotFound when nothing does.
ranvik::Status FindPlainFile(const std::u16string& path);

// The size in bytes of the file at `path`; NotFound when there is none.
ranvik::Status FileSizeOf(const std::u16string& path, uint64_t* size);

// Appends `bytes` to the end of the file at `path`, created when missing, in
// one write: the appends of several processes at once never mix their bytes
// or write over each other. Never waits for a reader of a pipe.
ranvik::Status AppendToFile(const std::u16string& path, const std::string& bytes);

// Writes the parts, in order, to a new file under a temporary name in the same
// folder and moves it over `path` only once it is complete and on the disk.
// On failure nothing is left behind and any earlier file stays as it was.
// When `path` is a symbolic link, the file that it leads to is the one
// replaced, so that the link stays. A device (a terminal, the null device, a
// pipe, /dev/stdout) cannot be replaced: it takes the parts directly.
ranvik::Status WriteFileAtomically(const std::u16string& path, const std::vector<ByteSpan>& parts);

// As WriteFileAtomically, but the new file keeps the access of the file that
// it replaces: its permissions, and on POSIX systems its owner and group
// where the process may give them. For a file that its user owns, as a
// client's database: a read-only one stays read-only.
ranvik::Status WriteFileKeepingAccess(const std::u16string& path, const std::vector<ByteSpan>& parts);

// As WriteFileAtomically, but only if nothing of that name exists: a failed
// or interrupted write leaves no file under `path`.
ranvik::Status WriteFileNoReplace(const std::u16string& path, const std::vector<ByteSpan>& parts);

// As WriteFileAtomically (with `replace`) or WriteFileNoReplace, for a file
// that only its owner may read, such as a secret key: mode 0600 on POSIX
// from before its first byte; on Windows the access rights of its folder.
ranvik::Status WriteOwnerOnlyFile(const std::u16string& path, const std::string& bytes, bool replace);

class NativeFile;

// A new, empty file beside `target` under a name of its own (the target's
// name, ".tmp" and some characters), removed again when the object is
// destroyed: where a download waits until it has been checked. It holds the
// lock of a temporary file of this layer for as long as it lives, so that no
// sweep of abandoned files, in any process, removes it meanwhile. Whoever
// opens it by name to write must have closed it by the time it is read back
// (ReadAll, through the scratch file's own handle: Windows lets no other
// open read a file that this one holds for writing) or destroyed.
class ScratchFile {
 public:
  explicit ScratchFile(const std::u16string& target);
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  ranvik::Status Create();
  // Its name once Create succeeded.
  const std::u16string& path() const { return path_; }
  // What was written into it, once, as ReadWholeFile reads (TooLarge past
  // `sizeLimit`).
  ranvik::Status ReadAll(uint64_t sizeLimit, std::string* bytes);

 private:
  const std::u16string target_;
  std::u16string path_;
  std::unique_ptr<NativeFile> file_;  // open and locked from Create on
};

// Copies a whole file over `to`, replacing an existing one atomically, as
// WriteFileAtomically writes.
ranvik::Status CopyFileReplacing(const std::u16string& from, const std::u16string& to);

// Lets everyone run the program file `path` (on POSIX its mode becomes 0755);
// nothing to do on Windows, where the name tells a program.
ranvik::Status MakeRunnable(const std::u16string& path);

// Removes a file; ok when it is gone afterwards (also when it never existed).
ranvik::Status RemoveFile(const std::u16string& path);

// Removes an empty folder; ok when it is gone afterwards (also when it never existed).
ranvik::Status RemoveFolder(const std::u16string& path);

// Creates one folder level; ok when the folder exists afterwards.
ranvik::Status CreateFolder(const std::u16string& path);

// The folder for temporary files: TMPDIR or /tmp on POSIX, the user's
// temporary folder on Windows. No separator at the end.
std::u16string TemporaryFolder();

// Sets *exists to whether anything (a file, a folder, a link, even one that
// leads nowhere) has the name `path`. Fails when the system cannot tell, as
// when a folder on the way is a file or cannot be searched.
ranvik::Status Exists(const std::u16string& path, bool* exists);

// Fails when the programs in `folder` (ending with its separator) cannot keep
// their files there: on POSIX when it lies under /usr, where packages install
// programs (and even root writes nothing), or when this user cannot write in it.
// Windows tells an unwritable folder only when a write fails, so it is ok there.
ranvik::Status CheckFolderIsWritable(const std::u16string& folder);

// One entry of a folder: its name, whether it is a folder itself (a link to
// a folder is not), and whether it is a symbolic link (on Windows, any
// reparse point).
struct FolderEntry {
  std::u16string name;
  bool isFolder;
  bool isLink;
};

// The entries of a folder in no particular order, without "." and "..".
// NotFound when no folder has the name, also when a file has it.
ranvik::Status ListFolder(const std::u16string& folder, std::vector<FolderEntry>* entries);

// Removes the temporary files that writes of this layer left behind in
// `folder` when they were stopped before the end (a process killed, a power
// cut): those of targets whose file name ends with `targetEnding` that no
// writer, in any process, still holds. A write still at work keeps its file.
// `folder` is `root` or lies below it, reached as the calls on the folders
// of our own below reach it. Ok when there is no such folder (NotFound).
ranvik::Status RemoveAbandonedTemporaryFiles(const std::u16string& root, const std::u16string& folder,
                                             const std::u16string& targetEnding);

// Removes the temporary files that writes of this layer to `target` left
// behind when they were stopped before the end, those beside `target` and,
// when it is a symbolic link, those beside the file that it leads to: only
// those of its own file name, and only those that no writer holds. Nothing to
// do for a device. Ok when there is no such folder.
ranvik::Status RemoveAbandonedTemporaryFilesOf(const std::u16string& target);

// Removes the one file `path` below `root` unless a writer of this layer
// still holds it, whatever its name. Ok when it is gone, and when it is held
// and stays; a link is left alone, and one at a level between is refused.
ranvik::Status RemoveIfAbandoned(const std::u16string& root, const std::u16string& path);

// ---- The folders of our own -----------------------------------------------

// Our programs keep their files in folders of their own (web/, dat/ and
// generator-slots/ beside the programs). Those folders may be links that the
// operator placed, and are followed; nothing inside them is. The calls below
// act on `path`, which lies below the folder `root` (empty: the current
// folder), reaching each level below `root` from the one above it without
// following a link: a link at any level, `path` itself included, is refused
// (InvalidArgument, "a symbolic link ... which is not followed here"), never
// written through, removed behind or listed. On POSIX systems each level is
// opened from its folder's descriptor with O_NOFOLLOW, so that a link put in
// place meanwhile is refused too; on Windows each level is checked to be no
// reparse point.

// As WriteFileAtomically, but a device, a pipe or a folder at `path` is
// refused too, not written into.
ranvik::Status WriteFileInside(const std::u16string& root, const std::u16string& path,
                               const std::vector<ByteSpan>& parts);

// As CopyFileReplacing into `path` (`from` is read as it is, links followed),
// written as WriteFileInside writes.
ranvik::Status CopyFileInside(const std::u16string& from, const std::u16string& root, const std::u16string& path);

// Removes the entry `path`, a link as itself; ok when it is gone afterwards.
ranvik::Status RemoveFileInside(const std::u16string& root, const std::u16string& path);

// Ok when a plain file stands at `path`; NotFound when nothing does.
ranvik::Status FindPlainFileInside(const std::u16string& root, const std::u16string& path);

// Creates the folder `path`; ok when it is a folder afterwards.
ranvik::Status CreateFolderInside(const std::u16string& root, const std::u16string& path);

// The entries of the folder `folder`, which is `root` or lies below it, as
// ListFolder gives them.
ranvik::Status ListFolderInside(const std::u16string& root, const std::u16string& folder,
                                std::vector<FolderEntry>* entries);

// ---- Other programs -------------------------------------------------------

// The file name of our program `name` on this platform: "Difforge" is
// "Difforge.exe" on Windows.
std::u16string ProgramFileName(const std::u16string& name);

// Starts `program` with `arguments` (not counting argument 0) in the folder
// `workingFolder`, without a shell, window hidden, without waiting. The
// program outlives the caller.
ranvik::Status StartDetached(const std::u16string& program, const std::vector<std::u16string>& arguments,
                             const std::u16string& workingFolder);

// Runs `program` as StartDetached starts it (no shell, window hidden, with
// `arguments` in `workingFolder`) and waits until it has ended. *exitStatus is
// its exit status, or -1 when it was ended by a signal.
ranvik::Status RunToCompletion(const std::u16string& program, const std::vector<std::u16string>& arguments,
                               const std::u16string& workingFolder, int* exitStatus);

// The full path of the program `name` (its file name as ProgramFileName
// makes it) in the first folder of the PATH environment variable that holds
// it, as a shell finds a command: for the system's tools (rsync, rclone).
// NotFound when no folder does.
ranvik::Status FindProgramOnPath(const std::u16string& name, std::u16string* path);

// Runs a tool of the system in the current folder, without a shell, and waits
// until it has ended: its standard error is ours, so that its own messages
// reach the operator, while its standard input and output are the null
// device. *exitStatus as for RunToCompletion.
ranvik::Status RunTool(const std::u16string& program, const std::vector<std::u16string>& arguments,
                       int* exitStatus);

// Shows a message with one OK button, both texts GBK bytes, and returns once
// it has been closed; a failure means that it could not be shown.
ranvik::Status ShowMessage(const std::string& gbkText, const std::string& gbkCaption);

}  // namespace platform

#endif  // RANVIK_PLATFORM_PLATFORM_H_
