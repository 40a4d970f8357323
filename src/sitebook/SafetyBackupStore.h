#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/Environment.h"

namespace quorfw {

// The variable that names another backup store (tests, a second store).
inline constexpr const char* kBackupStoreVariable = "QUORFW_BACKUPS";

// "20261213T170500Z": a moment in UTC as file names carry it.
[[nodiscard]] std::string UtcFileStamp(std::chrono::system_clock::time_point when);

// Where the safety backups are kept: $QUORFW_BACKUPS when set, else "Backups" beside the site
// book ($XDG_DATA_HOME/quor/Backups/, or beside $QUORFW_SITEBOOK). Empty when neither the
// book nor a home folder is known.
[[nodiscard]] std::filesystem::path BackupStoreFolder(const EnvironmentLookup& env);

// The folder of one unit's backups. A serial number is the unit's own text: anything but
// letters, digits, '-' and '_' becomes '_', so that it can never leave the store.
[[nodiscard]] std::filesystem::path UnitBackupFolder(const std::filesystem::path& store, const std::string& unitSerial);

// Makes the store and the unit folder `folder` below it when missing, and keeps both for
// their owner only (0700): the store holds personal data. False with `error` set (the
// system's reason) when the folder cannot be made.
[[nodiscard]] bool MakeUnitBackupFolder(const std::filesystem::path& store, const std::filesystem::path& folder,
                                        std::string& error);

// A new safety backup's file: <unit folder>/<UTC date-time>-before-<what>.bin, with "-2",
// "-3" ... before ".bin" when a file of that second exists already.
[[nodiscard]] std::filesystem::path NewSafetyBackupFile(const std::filesystem::path& store,
                                                        const std::string& unitSerial,
                                                        std::chrono::system_clock::time_point when,
                                                        const std::string& takenBefore);

// The safety backups of a unit in the store, newest first (their names sort by time).
[[nodiscard]] std::vector<std::filesystem::path> StoredSafetyBackups(const std::filesystem::path& store,
                                                                     const std::string& unitSerial);

// Deletes all but the newest `keep` safety backups of a unit, never one of `protectedFiles`
// (the last good backup the site book names). Returns the files deleted.
std::vector<std::filesystem::path> PruneSafetyBackups(const std::filesystem::path& store, const std::string& unitSerial,
                                                      std::size_t keep,
                                                      const std::vector<std::filesystem::path>& protectedFiles);

}  // namespace quorfw
