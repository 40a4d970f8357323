#pragma once

#include <cstdint>
#include <string_view>

namespace quorfw {

class SettingsStore;

// How the start-up check for new packages runs when "ShowDownload" asks for one: in the
// background, telling its result in the status bar (0, the default), or in the options
// dialog as before (1).
inline constexpr std::string_view kSettingStartupCheck = "StartupCheck";
enum class StartupCheckMode { Background = 0, Dialog = 1 };
[[nodiscard]] StartupCheckMode ReadStartupCheckMode(const SettingsStore& settings);

// What the window found at start that decides what it puts in front of the user.
struct StartupFacts {
    bool packagesPresent = false;  // the package folder holds at least one package
    bool searchedBefore = false;   // "LastUpdate" was stored before this start
    bool reminderDue = false;      // the download reminder is due ("ShowDownload" is now 1)
    std::uint32_t reminderText = 0;
    bool showDownload = false;  // "ShowDownload" is 1
    StartupCheckMode checkMode = StartupCheckMode::Background;
};

enum class StartupCheck { None, Background, Dialog };

// At most one box blocks the start. A fresh installation (no package, no search ever made)
// gets the welcome alone, which offers the download or another package folder; later starts
// keep the reminder rule, and the check "ShowDownload" asks for runs as the mode says.
struct StartupPlan {
    bool welcome = false;
    std::uint32_t message = 0;  // the reminder's string id, 0: none
    StartupCheck check = StartupCheck::None;
};
[[nodiscard]] StartupPlan PlanStartup(const StartupFacts& facts);

// The status text for the end of a background start-up check, by its download result
// (-1 unreachable, 0 nothing new, 1 new packages).
[[nodiscard]] std::uint32_t StartupCheckEndText(int downloadResult);

}  // namespace quorfw
