/*
 * Picks the user-interface language from the locale environment and builds the help file's name.
 * LocaleNameFromEnvironment yields the locale string that SelectUiLanguage reduces to its primary
 * language.
 */
#include "base/UiLanguage.h"

#include <array>

namespace quorfw {

std::string LocaleNameFromEnvironment(const EnvironmentLookup& env)
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (auto value = env(name); value && !value->empty())
            return *value;
    }
    return {};
}

namespace {

// "de_CH.UTF-8" -> "de": the part before territory, code set and modifier, lower case.
std::string PrimaryLanguage(std::string_view localeName)
{
    std::string primary;
    for (char c : localeName) {
        // '-' also ends the language, so "de-AT" gives "de".
        if (c == '_' || c == '.' || c == '@' || c == '-')
            break;
        primary.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return primary;
}

}  // namespace

UiLanguage SelectUiLanguage(std::string_view localeName)
{
    const std::string primary = PrimaryLanguage(localeName);
    // The comparison is exact after lowercasing, so "deu" falls through to English.
    for (const UiLanguage& language : std::array{kGermanLanguage, kHungarianLanguage, kItalianLanguage}) {
        if (primary == language.code)
            return language;
    }
    return kEnglishLanguage;
}

std::string HelpFileName(const UiLanguage& language)
{
    // German gives "quorFWupdateDE.html".
    return std::string(kHelpFileStem) + std::string(language.helpSuffix);
}

}  // namespace quorfw
