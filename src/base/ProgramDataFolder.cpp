/*
 * Builds the list of folders searched for the program's own files, and returns the first one that
 * holds a given entry.
 */
#include "base/ProgramDataFolder.h"

#include <system_error>

namespace quorfw {

std::vector<std::filesystem::path> ProgramDataFolders(const std::filesystem::path& programFolder)
{
    if (programFolder.empty())
        return {programFolder};
    // lexically_normal folds "bin/../share" into "share" without touching the disk.
    return {programFolder, (programFolder / kInstalledDataFolder).lexically_normal()};
}

std::filesystem::path FindProgramDataFile(const std::filesystem::path& programFolder,
                                          const std::filesystem::path& relativePath)
{
    for (const std::filesystem::path& folder : ProgramDataFolders(programFolder)) {
        std::error_code ec;
        // An error while checking counts as absent.
        if (std::filesystem::exists(folder / relativePath, ec))
            return folder / relativePath;
    }
    return programFolder / relativePath;
}

}  // namespace quorfw
