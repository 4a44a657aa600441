// What a folder holds, to compare a folder before and after a run.
#ifndef RANVIK_TESTS_SUPPORT_FOLDER_SNAPSHOT_H_
#define RANVIK_TESTS_SUPPORT_FOLDER_SNAPSHOT_H_

#include <map>
#include <string>

namespace ranvik_test {

// Every entry below a folder by its path relative to it ('/' between levels):
// a folder by a mark, a symbolic link by its target, a file by its bytes (or,
// for a large file such as a program, by its size and a hash that print shorter).
using FolderSnapshot = std::map<std::string, std::string>;

FolderSnapshot Snapshot(const std::string& folder);

}  // namespace ranvik_test

#endif  // RANVIK_TESTS_SUPPORT_FOLDER_SNAPSHOT_H_
