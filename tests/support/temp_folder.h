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
  std::string Child(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Whole-file helpers for tests (UTF-8 paths).
bool FileExists(const std::string& path);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
// Names in a folder, sorted, without "." and "..".
std::vector<std::string> ListFolder(const std::string& path);

}  // namespace ranvik_test

#endif  // RANVIK_TESTS_SUPPORT_TEMP_FOLDER_H_
