#include "tests/fuzz/fuzz_file.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>

namespace ranvik_fuzz {
namespace {

// The folder and the names written in it. Never destroyed, so that the exit
// handler that removes them can still use them after static destructors ran.
struct InputFolder {
  std::string path;
  std::set<std::string> names;
};

InputFolder& Inputs() {
  static InputFolder* const inputs = [] {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp")) +
                          "/ranvik-fuzz-XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr) abort();
    return new InputFolder{pattern, {}};
  }();
  return *inputs;
}

// Removes the inputs and the folder when the fuzzer exits.
void RemoveInputs() {
  for (const std::string& name : Inputs().names) unlink((Inputs().path + "/" + name).c_str());
  rmdir(Inputs().path.c_str());
}

}  // namespace

const std::string& FuzzFolder() {
  static const bool removedAtExit = std::atexit(RemoveInputs) == 0;
  (void)removedAtExit;
  return Inputs().path;
}

std::string WriteInput(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = FuzzFolder() + "/" + name;
  Inputs().names.insert(name);
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr || (size > 0 && fwrite(data, 1, size, file) != size) || fclose(file) != 0) abort();
  return path;
}

}  // namespace ranvik_fuzz
