// Programs on Windows are .exe files, and any of them can be started.
#include "tests/support/program_files.h"

#include "tests/support/temp_folder.h"

namespace ranvik_test {

std::string ProgramFileName(const std::string& name) { return name + ".exe"; }

void CopyProgram(const std::string& from, const std::string& to) { WriteFile(to, ReadFile(from)); }

}  // namespace ranvik_test
