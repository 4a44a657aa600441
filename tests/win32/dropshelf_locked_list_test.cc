// A release run whose list cannot be replaced on Windows: versions.ini held
// open by another program that lets others read it but not delete it, as an
// editor may, so that no new file can be moved over it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/dropshelf_fixtures.h"

namespace ranvik_test {
namespace {

using DropshelfWin32Test = DropshelfTest;

TEST_F(DropshelfWin32Test, UndoesARunWhoseListIsHeldOpen) {
  const FailingRun run = {"a versions.ini held open",
                          [&](const ProgramFolder& programs) { programs.Released("20260101", january_); },
                          "cannot replace"};
  ExpectUndone(run, [&](const ProgramFolder& programs) {
    const std::u16string list = Wide(programs.Child("versions.ini"));
    const HANDLE held = CreateFileW(reinterpret_cast<const wchar_t*>(list.c_str()), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(held, INVALID_HANDLE_VALUE);
    const ProgramOutcome outcome = programs.Drop({februaryFile_});
    CloseHandle(held);
    return outcome;
  });
}

}  // namespace
}  // namespace ranvik_test
