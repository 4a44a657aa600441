// A fresh folder for one test, removed with everything in it at the end.
#ifndef RANVIK_TESTS_SUPPORT_TEMP_FOLDER_H_
#define RANVIK_TESTS_SUPPORT_TEMP_FOLDER_H_

#include <string>
#include <vector>

namespace ranvik_test {

class TempFolder {
 public:
  // `name` may hold blanks or other characters that paths must survive.
  explicit TempFolder(const std::string& name = "ranvik-test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  // A path below the folder. `name` may hold '/' between folder levels; the
  // path has the platform's separator throughout.
  std::string Child(const std::string& name) const;

 private:
  std::string path_;
};

// A name that a write of ours gives the temporary file of `target` (a file
// name) on this platform.
inline std::string TemporaryNameOf(const std::string& target) {
#ifdef _WIN32
  return target + ".tmp4242-7";
#else
  return target + ".tmpAb3xYz";
#endif
}

// Whole-file helpers for tests (UTF-8 paths).
bool FileExists(const std::string& path);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
// Names in a folder, sorted, without "." and "..".
std::vector<std::string> ListFolder(const std::string& path);
// Whether a folder stands at `path`; a symbolic link to one is no folder.
bool IsFolder(const std::string& path);
#ifndef _WIN32
// The target of the symbolic link at `path`; false when `path` is no link.
bool ReadLink(const std::string& path, std::string* target);
// The permission bits of the file at `path` (0 when there is none).
unsigned FileMode(const std::string& path);
#endif

}  // namespace ranvik_test

#endif  // RANVIK_TESTS_SUPPORT_TEMP_FOLDER_H_
