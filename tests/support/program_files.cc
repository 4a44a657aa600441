/*
 * Copies a program's bytes and then sets mode 0755, because writing them grants no execute
 * permission.
 */
#include "tests/support/program_files.h"

#include <sys/stat.h>

#include "tests/support/temp_folder.h"

namespace ranvik_test {

void CopyProgram(const std::string& from, const std::string& to) {
  WriteFile(to, ReadFile(from));
  chmod(to.c_str(), 0755);
}

}  // namespace ranvik_test
