// One file for each cause for which a database open is refused, and the
// reason that the refusal gives after "PATH: ", for the tests of every
// program that opens a database to show the same cause.
#ifndef RANVIK_TESTS_SUPPORT_REFUSED_DATABASES_H_
#define RANVIK_TESTS_SUPPORT_REFUSED_DATABASES_H_

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ranvik/client.h"
#include "database/database_format.h"
#include "tests/support/database_files.h"
#include "tests/support/hostile_shapes.h"
#include "tests/support/temp_folder.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ranvik_test {

struct RefusedDatabase {
  std::string name;
  std::string path;
  std::string reason;   // the message after "PATH: "
  int32_t clientError;  // what ranvik_db_open returns for it
};

// Makes the files in `folder`. The unreadable file is left out for the
// superuser, whom permissions do not stop (UnreadableFileLeftOut tells); the
// missing and the unreadable file on Windows, which words them its own way.
inline std::vector<RefusedDatabase> RefusedDatabases(const TempFolder& folder) {
  WriteFile(folder.Child("header only.dat"), std::string(8, '\x01'));
  WriteFile(folder.Child("wrapped.dat"), WrappedIndexRelease(20260101));
  // Sparse: its bytes are never written.
  WriteFile(folder.Child("large.dat"), "");
  std::filesystem::resize_file(folder.Child("large.dat"), ranvik::kMaxDatabaseSize + 1);
  std::vector<RefusedDatabase> cases = {
      {"not a database", folder.Child("header only.dat"),
       "not a database: its 8 bytes do not go beyond the 8-byte header", RANVIK_ERROR_NOT_A_DATABASE},
      {"wrapped index", folder.Child("wrapped.dat"),
       "not a database: its index does not lie inside the file: the first index offset (27) lies above the last "
       "(23)",
       RANVIK_ERROR_NOT_A_DATABASE},
      {"too large", folder.Child("large.dat"),
       "larger than a database can be (128 MiB): this file has 134217729 bytes", RANVIK_ERROR_TOO_LARGE},
  };
#ifndef _WIN32  // the system's reasons, in its words here
  cases.push_back({"missing", folder.Child("missing.dat"), "No such file or directory", RANVIK_ERROR_NOT_FOUND});
  if (geteuid() != 0) {
    const std::string unreadable = WriteDatabase(folder.Child("unreadable.dat"), SampleRelease(3, 2026, 1, 1));
    chmod(unreadable.c_str(), 0);
    cases.push_back({"unreadable", unreadable, "Permission denied", RANVIK_ERROR_IO});
  }
#endif
  return cases;
}

inline bool UnreadableFileLeftOut() {
#ifndef _WIN32
  return geteuid() == 0;
#else
  return false;
#endif
}

}  // namespace ranvik_test

#endif  // RANVIK_TESTS_SUPPORT_REFUSED_DATABASES_H_
