/*
 * Builds the three file dialogs for backup, restore and export through WindowPrompts. Each gets a
 * title from the UI strings, a default suffix and Qt filters. A restore may first take the newest
 * stored backup after a Yes/No question.
 */
#include "gui/UserDataPrompts.h"

#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "gui/WindowPrompts.h"

namespace quorfw {

namespace {

// The filters in Qt's form.
constexpr const char* kBinFilters = "bin Files (*.bin);;All Files (*.*)";
constexpr const char* kCsvFilters = "csv Files (*.csv);;All Files (*.*)";

}  // namespace

std::optional<std::string> ChooseBackupFile(WindowPrompts& prompts, QWidget* parent)
{
    return prompts.ChooseSaveFile(parent, {LoadUiString(kTextSaveBackupTitle), "bin", kBinFilters});
}

std::optional<std::string> ChooseRestoreFile(WindowPrompts& prompts, QWidget* parent,
                                             const std::optional<StoredBackupChoice>& newest)
{
    // The stored path is returned unasked only when a backup was offered and the user answers Yes.
    // Without one, or on No, the open dialog below decides.
    if (newest && prompts.AskYesNo(parent, kTextRestoreNewestChoice, newest->question)) {
        return newest->path;
    }
    return prompts.ChooseOpenFile(parent, {LoadUiString(kTextOpenBackupTitle), "bin", kBinFilters});
}

std::optional<std::string> ChooseExportFile(WindowPrompts& prompts, QWidget* parent)
{
    return prompts.ChooseSaveFile(parent, {LoadUiString(kTextExportLogTitle), "csv", kCsvFilters});
}

}  // namespace quorfw
