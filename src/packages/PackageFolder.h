#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "packages/UpdateFile.h"

namespace quorfw {

// Loads every package file ("*.qup", the extension in any letter case, regular files
// only) of a folder for display and selection, that is with `infoOnly` set. Files are
// taken in the order the folder lists them, unsorted; files that fail to load are left
// out without a word. A missing or unreadable folder gives an empty list.
[[nodiscard]] std::vector<UpdateFile> LoadPackageFolder(const std::filesystem::path& folder);

// The same, telling an empty folder from one that cannot be read: `failure` holds the OS
// error ("Permission denied") when the folder exists but could not be listed to its end.
struct PackageFolderRead {
    std::vector<UpdateFile> packages;
    std::string failure;
};
[[nodiscard]] PackageFolderRead ReadPackageFolder(const std::filesystem::path& folder);

}  // namespace quorfw
