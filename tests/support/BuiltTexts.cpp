/*
 * Finds the build folder from the QUORFW_BINARY_DIR environment variable and points the UI strings
 * at its bin/lang language files for a chosen locale. A true result only means that the folder was
 * known.
 */
#include "tests/support/BuiltTexts.h"

#include <cstdlib>

#include "base/UiStrings.h"

namespace quorfw::test {

std::optional<std::filesystem::path> BuildFolder()
{
    const char* binary = std::getenv("QUORFW_BINARY_DIR");
    if (binary == nullptr) {
        return std::nullopt;
    }
    return std::filesystem::path(binary);
}

bool UseBuiltEnglishTexts()
{
    return UseBuiltTexts("en_US.UTF-8");
}

bool UseBuiltTexts(const char* locale)
{
    const auto build = BuildFolder();
    if (!build) {
        return false;
    }
    (void)SetUpUiStrings(*build / "bin/lang", locale);
    return true;
}

}  // namespace quorfw::test
