#pragma once

#include <cstdint>
#include <vector>

#include "base/LocalDateTime.h"

namespace quorfw {

class SettingsStore;

// What a download run found, as far as the user is told.
struct DownloadRunFacts {
    int downloadResult = 0;  // -1: service unreachable; 1: new packages; 0: nothing new
    bool programUpdated = false;
    // A new program version the system's package manager installs (the folder is its own).
    bool programLeftToPackageManager = false;
    // A new program version that was downloaded but could not be installed.
    bool programNotInstalled = false;
    // Downloads that broke off, took too long or were too large; none was kept.
    int failedDownloads = 0;
};

// The messages that tell the user how a download run ended, in the order they are shown:
// the program update first when there was one, then the failed downloads, then one of
// service unreachable, new packages downloaded, nothing new (the last left out when
// downloads failed: "nothing new" would not be true).
[[nodiscard]] std::vector<std::uint32_t> DownloadOutcomeMessages(const DownloadRunFacts& facts);

// A download left running in the background (the options dialog's Cancel) that has ended:
// the status text that tells the user, and whether the package list is reloaded, as OK
// would have done, because packages arrived.
struct BackgroundDownloadEnd {
    std::uint32_t statusText = 0;
    bool reloadPackages = false;
};
[[nodiscard]] BackgroundDownloadEnd BackgroundDownloadEndOf(int downloadResult);

// Stores the time of this update check as "LastUpdate", in the form the start-up reminder
// reads back. Written after every run, also one that could not reach the service.
[[nodiscard]] bool WriteLastUpdate(SettingsStore& settings, WallClockTime now);

}  // namespace quorfw
