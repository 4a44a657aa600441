/*
 * Walks a folder depth first and records each entry as text under its relative path, so that two
 * snapshots can be compared as plain maps.
 */
#include "tests/support/folder_snapshot.h"

#include <functional>

#include "platform/platform.h"
#include "tests/support/temp_folder.h"

namespace ranvik_test {
namespace {

std::string FileSummary(const std::string& bytes) {
  // An empty file gives "file " with its space, which stays distinct from "folder".
  if (bytes.size() < 4096) return "file " + bytes;
  // std::hash need only agree within one run of the program, so snapshots should not be kept
  // between runs.
  return "file of " + std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>()(bytes));
}

std::string EntrySummary(const std::string& path) {
#ifndef _WIN32
  // Asked before reading, so a link shows its target and not the bytes behind it.
  std::string target;
  if (ReadLink(path, &target)) return "link to " + target;
#endif
  return FileSummary(ReadFile(path));
}

void AddEntries(const std::string& path, const std::string& relative, FolderSnapshot* entries) {
  for (const std::string& name : ListFolder(path)) {
    const std::string child = path + static_cast<char>(platform::kPathSeparator) + name;
    const std::string key = relative + name;
    if (IsFolder(child)) {
      (*entries)[key] = "folder";
      AddEntries(child, key + "/", entries);
    } else {
      (*entries)[key] = EntrySummary(child);
    }
  }
}

}  // namespace

FolderSnapshot Snapshot(const std::string& folder) {
  FolderSnapshot entries;
  AddEntries(folder, "", &entries);
  return entries;
}

}  // namespace ranvik_test
