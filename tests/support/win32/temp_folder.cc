// The test folder helpers over the wide Win32 calls, so that UTF-8 paths with
// Chinese characters reach the file system as they are.
#include "tests/support/temp_folder.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "platform/utf.h"

namespace ranvik_test {
namespace {

// wchar_t and char16_t are both 16 bits wide on Windows, so copying unit by unit keeps surrogate
// pairs whole, and also the lone surrogates that stand for invalid UTF-8 bytes.
std::wstring Native(const std::string& path) {
  const std::u16string wide = platform::Utf16FromUtf8(path);
  return std::wstring(wide.begin(), wide.end());
}

std::string Utf8(const wchar_t* text) {
  return platform::Utf8FromUtf16(reinterpret_cast<const char16_t*>(text));
}

// Works depth first, since RemoveDirectoryW takes only an empty folder. Failed deletions are not
// reported, so a file still held open leaves its folder behind.
void RemoveTree(const std::string& path) {
  const std::wstring native = Native(path);
  const DWORD attributes = GetFileAttributesW(native.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  SetFileAttributesW(native.c_str(), FILE_ATTRIBUTE_NORMAL);  // a test may have made it read-only
  // The attributes were read before the reset above, so they still tell a folder from a file.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    DeleteFileW(native.c_str());
    return;
  }
  for (const std::string& name : ListFolder(path)) RemoveTree(path + "\\" + name);
  RemoveDirectoryW(native.c_str());
}

}  // namespace

TempFolder::TempFolder(const std::string& name) {
  wchar_t base[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, base);
  // On success the length leaves out the ending null and is at most MAX_PATH; a larger value is
  // the size needed, and then base was not filled.
  if (length == 0 || length > MAX_PATH) throw std::runtime_error("no temporary folder");
  static unsigned made = 0;
  for (unsigned tries = 0; tries < 100; ++tries) {
    // The temporary path already ends in a backslash. Process id and tick count keep separate runs
    // apart, and the counter tells apart folders made within one tick.
    const std::string candidate = Utf8(base) + name + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                                  std::to_string(GetTickCount()) + "-" + std::to_string(made++);
    if (CreateDirectoryW(Native(candidate).c_str(), nullptr)) {
      path_ = candidate;
      return;
    }
    // Only a name already taken is worth another try; other errors end the loop and throw at once.
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempFolder::~TempFolder() { RemoveTree(path_); }

std::string TempFolder::Child(const std::string& name) const {
  std::string path = path_ + "\\" + name;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

bool FileExists(const std::string& path) { return GetFileAttributesW(Native(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

// An absent file and an empty one both give an empty string, which lets RunUnixProgram poll a file
// that is not yet written.
std::string ReadFile(const std::string& path) {
  FILE* file = _wfopen(Native(path).c_str(), L"rb");
  std::string bytes;
  if (file == nullptr) return bytes;  // as a failed stream reads: nothing
  char buffer[1 << 16];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  std::fclose(file);
  return bytes;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  FILE* file = _wfopen(Native(path).c_str(), L"wb");
  if (file == nullptr) throw std::runtime_error("cannot write " + path);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose writes out what is still buffered, so a full disk may show only here. It is evaluated
  // first so that the file is closed even after a short write.
  if (std::fclose(file) != 0 || !written) throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> ListFolder(const std::string& path) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry;
  const HANDLE search = FindFirstFileW(Native(path + "\\*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = Utf8(entry.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Native(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace ranvik_test
