// The operating-system services that both programs need, behind one small
// interface. Paths and arguments are UTF-16 texts everywhere in our code; each
// implementation converts them to its native form at this boundary.
//
// One implementation per platform (platform/posix, platform/win32). All calls
// are safe from one thread at a time; none keeps state between calls except
// the command line, which is read once.
#ifndef RANVIK_PLATFORM_PLATFORM_H_
#define RANVIK_PLATFORM_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The separator between path components ('/' or '\').
extern const char16_t kPathSeparator;

// ---- Command line ---------------------------------------------------------

// The process's arguments, argument 0 being the program. On Windows they are
// split from the wide command line and argc/argv are not used.
std::vector<std::u16string> CommandLineArguments(int argc, char** argv);

// ---- Reading a database file through a mapping ----------------------------

// An open file; only the implementation looks inside.
struct FileHandle {
  intptr_t value;
};

// A read-only view of a whole file. It stays usable after the file handle is
// closed, until UnmapView.
struct FileView {
  const uint8_t* data;
  uint64_t size;
};

// Opens an existing file for reading, letting others read it too.
bool OpenForSharedRead(const char16_t* path, FileHandle* file);
// The low 32 bits of the file's size.
uint32_t FileSize32(FileHandle file);
// Maps the whole file read-only; false (and no view) when it cannot.
bool MapWholeFile(FileHandle file, FileView* view);
void CloseFile(FileHandle file);
void UnmapView(const FileView& view);

// ---- Whole files ----------------------------------------------------------

// A run of bytes to write.
struct ByteSpan {
  const void* data;
  size_t size;
};

// Reads a whole file. Sets *exists to false, and returns true, when there is
// no file of that name; returns false when it exists but cannot be read.
bool ReadWholeFile(const std::u16string& path, bool* exists, std::string* bytes);

// Writes the parts, in order, to a new file under a temporary name in the same
// folder and renames it over `path` only once it is complete and closed.
// On failure nothing is left behind and any earlier file stays as it was.
bool WriteFileAtomically(const std::u16string& path, const std::vector<ByteSpan>& parts);

// Copies a whole file over `to`, replacing an existing one atomically.
bool CopyFileReplacing(const std::u16string& from, const std::u16string& to);

// Copies a whole file to `to` only if nothing of that name exists. A failed or
// interrupted copy leaves no file under `to`.
bool CopyFileNoReplace(const std::u16string& from, const std::u16string& to);

// Removes a file; true when it is gone afterwards (also when it never existed).
bool RemoveFile(const std::u16string& path);

// Creates one folder level; true when the folder exists afterwards.
bool CreateFolder(const std::u16string& path);

// True when a file, folder or link of that name exists, and also when the
// system cannot tell: the safe answer for a caller that must not replace it.
bool NameExists(const std::u16string& path);

// The folder for temporary files: TMPDIR or /tmp on POSIX, the user's
// temporary folder on Windows. No separator at the end.
std::u16string TemporaryFolder();

// ---- The running program and other programs -------------------------------

// The full path of the running program's file, or an empty text.
std::u16string RunningProgramPath();

// Starts `program` with `arguments` (not counting argument 0) in the folder
// `workingFolder`, without a shell, window hidden, without waiting. The
// program outlives the caller. False when it could not be started.
bool StartDetached(const std::u16string& program, const std::vector<std::u16string>& arguments,
                   const std::u16string& workingFolder);

// Shows a message with one OK button. Both texts are GBK bytes. Returns 1
// (OK) once it has been closed, 0 when it could not be shown.
int ShowMessage(const std::string& gbkText, const std::string& gbkCaption);

// The system's reason for the last failed call above, in one line.
std::string LastErrorText();

}  // namespace platform

#endif  // RANVIK_PLATFORM_PLATFORM_H_
