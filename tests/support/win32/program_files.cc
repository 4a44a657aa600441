// Programs on Windows can be started from any copy of their file.
#include "tests/support/program_files.h"

#include "tests/support/temp_folder.h"

namespace ranvik_test {

void CopyProgram(const std::string& from, const std::string& to) { WriteFile(to, ReadFile(from)); }

}  // namespace ranvik_test
