/*
 * Collects the names of the files and subfolders directly in a folder by running one
 * FindFirstFileW search to its end.
 */
#include "platform/folder_listing.h"

#include <windows.h>

#include "platform/system_error.h"

namespace platform {

ranvik::Status ListFolderNames(const std::u16string& folder, std::vector<std::u16string>* names) {
  names->clear();
  const std::u16string pattern = folder + u"\\*";
  WIN32_FIND_DATAW entry;
  const HANDLE search = FindFirstFileW(reinterpret_cast<const wchar_t*>(pattern.c_str()), &entry);
  if (search == INVALID_HANDLE_VALUE) return SystemError(folder, static_cast<int>(GetLastError()));
  do {
    const std::u16string name(reinterpret_cast<const char16_t*>(entry.cFileName));
    if (name != u"." && name != u"..") names->push_back(name);
  } while (FindNextFileW(search, &entry));
  // Read before FindClose can change it. The loop also ends on a real failure, which leaves the
  // names found so far in the list.
  const DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) return SystemError(folder, static_cast<int>(error));
  return ranvik::Status::OK();
}

}  // namespace platform
