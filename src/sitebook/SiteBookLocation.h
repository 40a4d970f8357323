#pragma once

#include <filesystem>

#include "base/Environment.h"

namespace quorfw {

// The variable that names another site book file (tests, a second book).
inline constexpr const char* kSiteBookVariable = "QUORFW_SITEBOOK";

// Where the site book lives: $QUORFW_SITEBOOK when set, else sitebook.sqlite in the
// program's data folder ($XDG_DATA_HOME/quor/, ~/.local/share/quor/ without it), beside the
// package folder. Empty when no home folder is known either.
[[nodiscard]] std::filesystem::path SiteBookFile(const EnvironmentLookup& env);

}  // namespace quorfw
