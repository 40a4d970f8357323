#pragma once

#include <optional>
#include <string>

#include "operations/SafetyBackup.h"

class QWidget;

namespace quorfw {

class WindowPrompts;

// The file dialogs of backup, restore and export; nullopt when the user cancels. A restore
// asks before it writes, once it has read the file and the unit (RestoreWorker).
[[nodiscard]] std::optional<std::string> ChooseBackupFile(WindowPrompts& prompts, QWidget* parent);
// A restore offers the newest backup of the scanned unit first (`newest`, when the store has
// one); No opens the file dialog.
[[nodiscard]] std::optional<std::string> ChooseRestoreFile(WindowPrompts& prompts, QWidget* parent,
                                                           const std::optional<StoredBackupChoice>& newest);
[[nodiscard]] std::optional<std::string> ChooseExportFile(WindowPrompts& prompts, QWidget* parent);

}  // namespace quorfw
