// The names of the entries of one folder. Safe from any thread.
#ifndef RANVIK_PLATFORM_FOLDER_LISTING_H_
#define RANVIK_PLATFORM_FOLDER_LISTING_H_

#include <string>
#include <vector>

#include "platform/status.h"

namespace platform {

// Every entry of `folder` (files and folders alike) by its name, without "."
// and "..", in no particular order. A missing folder is kNotFound.
ranvik::Status ListFolderNames(const std::u16string& folder, std::vector<std::u16string>* names);

}  // namespace platform

#endif  // RANVIK_PLATFORM_FOLDER_LISTING_H_
