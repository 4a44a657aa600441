// Fuzz inputs as files: the programs read their databases and lists from
// disk, so each input is written to a file in a private folder first.
#ifndef RANVIK_TESTS_FUZZ_FUZZ_FILE_H_
#define RANVIK_TESTS_FUZZ_FUZZ_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace ranvik_fuzz {

// The folder for this process's input files (made on first use, in TMPDIR
// or /dev/shm).
const std::string& FuzzFolder();

// Writes the bytes to FuzzFolder()/name and returns the path.
std::string WriteInput(const std::string& name, const uint8_t* data, size_t size);

}  // namespace ranvik_fuzz

#endif  // RANVIK_TESTS_FUZZ_FUZZ_FILE_H_
