/*
 * Lists a folder's entry names, except "." and "..", in the order the system gives them.
 */
#include "platform/folder_listing.h"

#include <dirent.h>

#include <cerrno>

#include "platform/system_error.h"
#include "platform/utf.h"

namespace platform {

ranvik::Status ListFolderNames(const std::u16string& folder, std::vector<std::u16string>* names) {
  names->clear();
  const std::string native = Utf8FromUtf16(folder);
  DIR* entries = opendir(native.c_str());
  if (entries == nullptr) return SystemError(native, errno);
  for (;;) {
    // readdir returns null both at the end and on failure; only errno tells them apart.
    errno = 0;
    const dirent* entry = readdir(entries);
    if (entry == nullptr) break;
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names->push_back(Utf16FromUtf8(name));
  }
  // Saved first, as closedir may change errno.
  const int error = errno;
  closedir(entries);
  if (error != 0) return SystemError(native, error);
  return ranvik::Status::OK();
}

}  // namespace platform
