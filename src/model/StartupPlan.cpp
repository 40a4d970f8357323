/*
 * Turns what the window found at start into the plan of what it shows first, and maps a background
 * check's download result to its status text. ReadStartupCheckMode supplies the mode that the
 * facts carry into PlanStartup.
 */
#include "model/StartupPlan.h"

#include "base/SettingsStore.h"
#include "base/UiStringIds.h"

namespace quorfw {

StartupCheckMode ReadStartupCheckMode(const SettingsStore& settings)
{
    // Only a stored 1 picks the dialog; 0, an absent setting or any other value runs the check in
    // the background.
    return settings.ReadInt(kSettingStartupCheck, 0) == 1 ? StartupCheckMode::Dialog : StartupCheckMode::Background;
}

StartupPlan PlanStartup(const StartupFacts& facts)
{
    if (!facts.packagesPresent && !facts.searchedBefore) {
        // The welcome offers the download itself: neither the reminder nor a check on top.
        return {.welcome = true, .message = 0, .check = StartupCheck::None};
    }
    StartupPlan plan;
    // The reminder's text is taken only when it is due; otherwise message stays 0, which means
    // none.
    if (facts.reminderDue) {
        plan.message = facts.reminderText;
    }
    if (facts.showDownload) {
        plan.check = facts.checkMode == StartupCheckMode::Dialog ? StartupCheck::Dialog : StartupCheck::Background;
    }
    return plan;
}

std::uint32_t StartupCheckEndText(int downloadResult)
{
    // Any negative result reads as unreachable, and any positive one as new packages.
    if (downloadResult < 0) {
        return kTextStartupCheckUnreachable;
    }
    return downloadResult > 0 ? kTextStartupCheckNew : kTextStartupCheckNothing;
}

}  // namespace quorfw
