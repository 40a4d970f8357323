/*
 * Builds the about text from the program version and the versions of the German and English
 * language files, one "name Version: value" line each. VersionDisplayText reads the two file
 * versions from the language folder and passes them on, together with the compiled-in program
 * version.
 */
#include "model/VersionDisplay.h"

#include "base/LanguageFile.h"
#include "base/UiLanguage.h"
#include "base/ProgramVersion.h"

namespace quorfw {

namespace {

constexpr std::string_view kProgramFileName = "quorfwupdate";

// Example: ("quorfwupdate", "2.1") appends "quorfwupdate Version: 2.1\r\n"; an empty version still
// appends the name and label.
void AppendLine(std::string& text, std::string_view fileName, std::string_view version)
{
    text += fileName;
    text += " Version: ";
    text += version;
    text += "\r\n";
}

}  // namespace

std::string BuildVersionDisplayText(std::string_view programVersion, std::string_view germanFileVersion,
                                    std::string_view englishFileVersion)
{
    std::string text;
    AppendLine(text, kProgramFileName, programVersion);
    AppendLine(text, kGermanLanguage.fileName, germanFileVersion);
    AppendLine(text, kEnglishLanguage.fileName, englishFileVersion);
    return text;
}

std::string VersionDisplayText(const std::filesystem::path& languageFolder)
{
    // Each language file is looked up under its own file name inside the given folder.
    return BuildVersionDisplayText(kProgramVersion, ReadLanguageFileVersion(languageFolder / kGermanLanguage.fileName),
                                   ReadLanguageFileVersion(languageFolder / kEnglishLanguage.fileName));
}

}  // namespace quorfw
