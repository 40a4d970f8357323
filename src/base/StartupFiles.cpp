/*
 * Handles start-up files: it copies files of the old names, locates the running program, and finds
 * its language folder and help file through the data-folder search.
 */
#include "base/StartupFiles.h"

#include <system_error>

#include "base/ProgramDataFolder.h"

namespace quorfw {

void CopyRenamedFiles(const std::filesystem::path& folder)
{
    for (const RenamedFile& file : kRenamedFiles) {
        std::error_code ignored;
        // Each file has its own error code, so a missing source does not stop the next copy.
        std::filesystem::copy_file(folder / file.oldName, folder / file.newName,
                                   std::filesystem::copy_options::overwrite_existing, ignored);
    }
}

std::filesystem::path ProgramFolder()
{
    std::error_code ec;
    // On Linux this link names the running executable.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    return program.parent_path();
}

std::filesystem::path LanguageFolder(const std::filesystem::path& programFolder)
{
    return FindProgramDataFile(programFolder, "lang");
}

std::filesystem::path HelpFilePath(const std::filesystem::path& programFolder, const UiLanguage& language)
{
    return FindProgramDataFile(programFolder, HelpFileName(language));
}

}  // namespace quorfw
