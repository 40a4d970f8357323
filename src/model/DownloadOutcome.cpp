/*
 * Turns a download run's facts into the ordered string ids shown to the user. It also maps a
 * background run's result to its status text and reload choice, and stores the time of the check.
 */
#include "model/DownloadOutcome.h"

#include "base/SettingsStore.h"
#include "base/UiStringIds.h"

namespace quorfw {

std::vector<std::uint32_t> DownloadOutcomeMessages(const DownloadRunFacts& facts)
{
    std::vector<std::uint32_t> messages;
    // The three program cases are exclusive in this order, so programUpdated hides the other two
    // flags.
    if (facts.programUpdated) {
        messages.push_back(kTextProgramUpdated);
    } else if (facts.programLeftToPackageManager) {
        messages.push_back(kTextProgramLeftToPackageManager);
    } else if (facts.programNotInstalled) {
        messages.push_back(kTextProgramNotInstalled);
    }
    if (facts.failedDownloads > 0) {
        messages.push_back(kTextDownloadsFailed);
    }
    if (facts.downloadResult == -1) {
        messages.push_back(kTextServiceUnreachable);
    } else if (facts.downloadResult == 1) {
        messages.push_back(kTextPackagesDownloaded);
    } else if (facts.failedDownloads == 0) {
        messages.push_back(kTextNoNewPackages);
    }
    return messages;
}

BackgroundDownloadEnd BackgroundDownloadEndOf(int downloadResult)
{
    if (downloadResult == -1) {
        return {kTextBackgroundDownloadUnreachable, false};
    }
    if (downloadResult == 1) {
        return {kTextBackgroundDownloadNew, true};
    }
    // Any result other than -1 and 1 reports nothing new and leaves the package list alone.
    return {kTextBackgroundDownloadNothing, false};
}

bool WriteLastUpdate(SettingsStore& settings, WallClockTime now)
{
    // The settings store's write result is passed back unchanged.
    return settings.WriteString(kSettingLastUpdate, FormatLocalDateTime(now));
}

}  // namespace quorfw
