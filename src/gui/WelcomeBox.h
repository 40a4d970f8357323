#pragma once

#include <optional>
#include <string>

class QWidget;

namespace quorfw {

class WindowPrompts;

// What the user took from the welcome of a fresh installation.
struct WelcomeAnswer {
    bool download = false;              // open the options dialog to download
    std::optional<std::string> folder;  // another package folder, ending with '/'
};

// The one box a fresh installation starts with: no package in `packageFolder` yet; the
// download, another package folder (asked for at once), or later.
[[nodiscard]] WelcomeAnswer AskWelcome(WindowPrompts& prompts, QWidget* parent, const std::string& packageFolder);

}  // namespace quorfw
