#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/Environment.h"

namespace quorfw {

class SettingsStore;

// The backup an update or a restore takes of the unit before it writes into it.
struct SafetyBackupSettings {
    // Off until a front end reads "SafetyBackup" (on by default there), so that a model made
    // without settings (tests, tools) writes no files of its own.
    bool enabled = false;
    // The store (sitebook/SafetyBackupStore.h); empty when none is known.
    std::filesystem::path store;
    // "SafetyBackupsKept": the newest this many per unit stay, at least one.
    std::size_t kept = 20;
    // A backup that fails asks whether to go on without it (the window); otherwise the
    // operation ends and the front end says how to go on (the command line's option).
    bool askOnFailure = false;
};

// What the safety backup of the last update or restore did. Written by its worker.
struct SafetyBackupOutcome {
    enum class State { NotTaken, Taken, Failed, WentOnWithout };
    State state = State::NotTaken;
    std::string path;
    // Failed, WentOnWithout: why, in the user's language.
    std::string failure;
    std::uint32_t users = 0;
    std::uint32_t templates = 0;
};

// The settings as stored, the store from the environment.
[[nodiscard]] SafetyBackupSettings ReadSafetyBackupSettings(const SettingsStore& settings,
                                                            const EnvironmentLookup& env);

// The same for the window, which asks whether to go on when the backup fails.
[[nodiscard]] SafetyBackupSettings WindowSafetyBackupSettings(const SettingsStore& settings,
                                                              const EnvironmentLookup& env);

}  // namespace quorfw
