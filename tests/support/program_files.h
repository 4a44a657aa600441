// Our programs as files: their names on this platform, and copies of them
// that can be started from another folder.
#ifndef RANVIK_TESTS_SUPPORT_PROGRAM_FILES_H_
#define RANVIK_TESTS_SUPPORT_PROGRAM_FILES_H_

#include <string>

#include "platform/platform.h"
#include "platform/utf.h"

namespace ranvik_test {

// The file name of the program `name`: "Difforge" is Difforge.exe on Windows.
inline std::string ProgramFileName(const std::string& name) {
  return platform::Utf8FromUtf16(platform::ProgramFileName(platform::Utf16FromUtf8(name)));
}

// Copies the program file `from` to `to`, ready to be started there.
void CopyProgram(const std::string& from, const std::string& to);

}  // namespace ranvik_test

#endif  // RANVIK_TESTS_SUPPORT_PROGRAM_FILES_H_
