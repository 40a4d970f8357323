#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/Environment.h"

namespace quorfw {

class Clock;
class SettingsStore;

// What the settings pass at start decides for the main window.
struct StartupSettings {
    std::uint32_t baudRate = 0;      // from the baud-rate file
    std::string baudRateSource;      // that file when it exists; empty: the rate is the default
    int converterIndex = 0;          // "USB": applied only when converters are listed
    std::string converterId;         // "Converter": wins over "USB" when it is listed
    std::string userName;            // "Username", for the report lines
    std::string packageFolder;       // "Path" or the default folder; ends with '/' unless empty
    bool reminderDue = false;        // show the reminder message; "ShowDownload" is now 1
    std::uint32_t reminderText = 0;  // its string id: long past, or no search made yet
    bool searchedBefore = false;     // "LastUpdate" was stored before this start
    bool downgradeAllowed = false;   // "DowngradePossible" is exactly 613475
    bool openOptionsDialog = false;  // "ShowDownload" is 1: open the options 500 ms after start
};

inline constexpr std::uint32_t kOptionsDialogDelayMs = 500;

// Runs the settings pass in the order the main window needs it: baud-rate file, "USB",
// "Username", "Path" (creating the default folder), the download reminder (which may set
// "ShowDownload"), "DowngradePossible", then "ShowDownload". The time comes from the clock.
StartupSettings ReadStartupSettings(SettingsStore& settings, Clock& clock, const std::filesystem::path& baudRateFile,
                                    const EnvironmentLookup& env);

// The converter to select at start among those listed: the stored id when it is listed,
// else the stored index when it lies in the list, else the first entry; -1 for an empty list.
[[nodiscard]] int ChooseConverter(const std::vector<std::string>& converters, const std::string& storedId,
                                  int storedIndex);

// What the program stores when it ends: the converter index (-1: none selected), the
// converter's id when one is selected (otherwise the stored id stays for the next start),
// and the package folder.
[[nodiscard]] bool SaveExitSettings(SettingsStore& settings, const std::vector<std::string>& converters,
                                    int converterIndex, const std::string& packageFolder);

}  // namespace quorfw
