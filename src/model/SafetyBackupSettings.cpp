/*
 * Reads the safety-backup settings from the settings store and takes the backup store's folder
 * from the environment. The window's variant reads the same values and then turns on the question
 * that is asked when a backup fails.
 */
#include "model/SafetyBackupSettings.h"

#include <algorithm>

#include "base/SettingsStore.h"
#include "sitebook/SafetyBackupStore.h"

namespace quorfw {

SafetyBackupSettings ReadSafetyBackupSettings(const SettingsStore& settings, const EnvironmentLookup& env)
{
    SafetyBackupSettings safety;
    // Any nonzero stored value turns the backup on.
    safety.enabled = settings.ReadInt(kSettingSafetyBackup, kDefaultSafetyBackup) != 0;
    // Keeping none would delete the backup just taken.
    safety.kept =
        static_cast<std::size_t>(std::max(1, settings.ReadInt(kSettingSafetyBackupsKept, kDefaultSafetyBackupsKept)));
    // The folder comes from the environment, not from the settings.
    safety.store = BackupStoreFolder(env);
    return safety;
}

SafetyBackupSettings WindowSafetyBackupSettings(const SettingsStore& settings, const EnvironmentLookup& env)
{
    SafetyBackupSettings safety = ReadSafetyBackupSettings(settings, env);
    safety.askOnFailure = true;
    return safety;
}

}  // namespace quorfw
