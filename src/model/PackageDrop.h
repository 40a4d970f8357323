#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quorfw {

// What becomes of one file dropped on the window.
enum class DropVerdict {
    Copy,          // a package the reader takes, and no file of its name in the folder
    AlreadyThere,  // the folder holds the very same bytes under that name: nothing to do
    NameTaken,     // another file of that name is there: replaced only when the user agrees
    Refused,       // not a package file, unreadable, or rejected by the package reader
};

struct DroppedPackage {
    std::filesystem::path source;
    std::filesystem::path target;
    DropVerdict verdict = DropVerdict::Refused;
    std::uint32_t refusal = 0;  // why Refused, a text by string id taking the file name
    // The bytes the reader checked: these, not a second read of the source, are copied.
    std::vector<std::uint8_t> bytes;
};

// Decides about one dropped file: only a regular "*.qup" file (the extension in any letter
// case) of at most the package size limit whose bytes the package reader takes is copied.
[[nodiscard]] DroppedPackage CheckDroppedPackage(const std::filesystem::path& source,
                                                 const std::filesystem::path& packageFolder);

// What a drop of several files did, for the user: how many were copied, and one line per
// file saying what became of it.
struct PackageDropOutcome {
    int copied = 0;
    bool allCopied = true;  // every file was copied or was already there
    std::vector<std::string> lines;
};

// Checks every file and copies the accepted ones into the package folder atomically (a
// temporary file beside the target, renamed over it), so the folder never holds half a
// package. A file whose name is taken by other bytes is replaced only when `replace`
// (given the file name) says yes; otherwise the file in the folder is kept.
[[nodiscard]] PackageDropOutcome DropPackages(const std::vector<std::filesystem::path>& files,
                                              const std::filesystem::path& packageFolder,
                                              const std::function<bool(const std::string& fileName)>& replace);

}  // namespace quorfw
