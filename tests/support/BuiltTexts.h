#pragma once

#include <filesystem>
#include <optional>

namespace quorfw::test {

// The build folder the test runs from (QUORFW_BINARY_DIR, which CTest sets); none outside CTest.
[[nodiscard]] std::optional<std::filesystem::path> BuildFolder();

// The English texts from the language files the build made (bin/lang). False when the build
// folder is not known; whether the language loaded is left to the texts the test compares.
[[nodiscard]] bool UseBuiltEnglishTexts();

// The same for another language, by locale name ("de_DE.UTF-8").
[[nodiscard]] bool UseBuiltTexts(const char* locale);

}  // namespace quorfw::test
