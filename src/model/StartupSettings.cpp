/*
 * Reads the start-up settings in one pass, picks the converter to select among those listed, and
 * stores the user's choices when the program ends. ReadStartupSettings needs its steps in this
 * order because the download reminder may write "ShowDownload", which is read only after it.
 * SaveExitSettings writes the "USB" index and the "Converter" id that ChooseConverter is given at
 * the next start.
 */
#include "model/StartupSettings.h"

#include <algorithm>
#include <system_error>

#include "base/BaudRateFile.h"
#include "model/DownloadReminder.h"
#include "base/PackageFolderPath.h"
#include "base/SettingsStore.h"
#include "base/Clock.h"
#include "base/UiStringIds.h"

namespace quorfw {

StartupSettings ReadStartupSettings(SettingsStore& settings, Clock& clock, const std::filesystem::path& baudRateFile,
                                    const EnvironmentLookup& env)
{
    StartupSettings result;
    result.baudRate = ReadBaudRateFile(baudRateFile);
    // With an error code the existence check cannot throw; an error leaves the source empty, as if
    // the file were absent.
    std::error_code ignored;
    if (std::filesystem::exists(baudRateFile, ignored)) {
        result.baudRateSource = baudRateFile.string();
    }
    result.converterIndex = settings.ReadInt(kSettingUsb, kDefaultUsb);
    result.converterId = settings.ReadString(kSettingConverter, "");
    result.userName = settings.ReadString(kSettingUsername, kDefaultUsername);
    result.packageFolder = PreparePackageFolder(settings.ReadString(kSettingPath, kDefaultPath), env);
    // Read before the reminder, which does not write it: absent, no search was ever made.
    result.searchedBefore = !settings.ReadString(kSettingLastUpdate, "").empty();
    result.reminderDue = ApplyDownloadReminder(settings, clock.WallTime());
    // The reminder's wording depends on whether a search was ever made, so searchedBefore must
    // already be set here.
    result.reminderText = result.searchedBefore ? kTextDownloadReminder : kTextNoSearchYet;
    result.downgradeAllowed =
        settings.ReadInt(kSettingDowngradePossible, kDefaultDowngradePossible) == kDowngradeEnabledValue;
    // This is read after ApplyDownloadReminder, so a reminder that has just become due also opens
    // the options dialog at this start.
    result.openOptionsDialog = settings.ReadInt(kSettingShowDownload, kDefaultShowDownload) == 1;
    return result;
}

int ChooseConverter(const std::vector<std::string>& converters, const std::string& storedId, int storedIndex)
{
    const int count = static_cast<int>(converters.size());
    // The stored id wins over the index, so a reordered list still selects the same converter: id
    // "B" in {"A","B"} gives 1 even when the stored index is 0.
    if (!storedId.empty()) {
        const auto found = std::find(converters.begin(), converters.end(), storedId);
        if (found != converters.end()) {
            return static_cast<int>(found - converters.begin());
        }
    }
    if (storedIndex >= 0 && storedIndex < count) {
        return storedIndex;
    }
    // If neither the id nor the index matches, the first entry is chosen; an empty list gives -1.
    return count > 0 ? 0 : -1;
}

bool SaveExitSettings(SettingsStore& settings, const std::vector<std::string>& converters, int converterIndex,
                      const std::string& packageFolder)
{
    const bool usbWritten = settings.WriteInt(kSettingUsb, converterIndex);
    bool idWritten = true;
    // Without a valid selection no id is written, so the id stored earlier is kept.
    if (converterIndex >= 0 && converterIndex < static_cast<int>(converters.size())) {
        idWritten = settings.WriteString(kSettingConverter, converters[static_cast<std::size_t>(converterIndex)]);
    }
    const bool pathWritten = settings.WriteString(kSettingPath, packageFolder);
    // Every write is attempted even if an earlier one failed; the result is true only when all
    // three succeeded.
    return usbWritten && idWritten && pathWritten;
}

}  // namespace quorfw
