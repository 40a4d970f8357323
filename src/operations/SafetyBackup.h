#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quorfw {

class OperationContext;
class SiteBookRecorder;

enum class SafetyBackupFor { Update, Restore };

// "update" or "restore": the word in the file's name and in the site book.
[[nodiscard]] const char* SafetyBackupWord(SafetyBackupFor what);

// Before an update or a restore writes into the unit the session is connected to: a backup
// into the store (model.safetyBackup), read back and compared, recorded in the site book,
// then the store's retention. True when the operation may write: the backup was verified,
// it is turned off, or it failed and the user agreed to go on without it (asked only where
// the settings say so; otherwise the failure is shown and the caller ends). Nothing is
// written to the unit here. Fills model.safetyBackupOutcome.
[[nodiscard]] bool SafetyBackupBeforeWrite(OperationContext& context, SafetyBackupFor what);

// The restore's first choice: the newest backup of the unit in the store, and the question
// that offers it (when it was taken: as the site book recorded it, else the file's time).
// nullopt without a serial number or a backup of that unit.
struct StoredBackupChoice {
    std::string path;
    std::string question;
};
[[nodiscard]] std::optional<StoredBackupChoice> NewestBackupChoice(const std::filesystem::path& store,
                                                                   const std::string& unitSerial,
                                                                   SiteBookRecorder& book);

// The safety backup's share of an update's estimate, for the unit the session holds: its
// users and templates as the last backup the site book knows of it counted them (none
// known: the connection and the data blocks only).
[[nodiscard]] double EstimateSafetyBackup(OperationContext& context);

}  // namespace quorfw
