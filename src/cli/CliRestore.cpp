/*
 * Runs the restore verb. It checks consent before anything is read, prepares the user-data
 * operation and, with --latest, scans for the unit and picks its newest stored backup. It then
 * runs the restore with a question hook and reports the file's contents and the restored counts,
 * both as JSON fields and as text. Success is read only from the outcome message being
 * kTextRestoreDone. A cancelled run exits with kExitUsage and any other failure with kExitFailed.
 */
#include <filesystem>
#include <vector>
#include <string>

#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "cli/CliQuestion.h"
#include "cli/CliUserData.h"
#include "cli/CliVerbs.h"
#include "model/SafetyBackupSettings.h"
#include "operations/RestoreOperation.h"
#include "operations/ScanUpdateOperation.h"
#include "sitebook/SafetyBackupStore.h"

namespace quorfw {

// quorfwupdate restore FILE: a backup file back into the unit and its modules.
int RunRestoreVerb(const CliArguments& arguments, CliContext& context)
{
    // The restore overwrites the unit's users: the question comes once the file and the unit
    // were read (the counts come first).
    if (const int refused = RefuseWithoutConsent("restore", arguments, context, LoadUiString(kTextRestoreConfirm));
        refused != kExitOk) {
        return refused;
    }
    int exitCode = kExitOk;
    // On failure PrepareUserDataOperation leaves its code in exitCode and returns nothing, so that
    // code is passed through unchanged.
    auto operation = PrepareUserDataOperation(arguments, context, exitCode);
    if (!operation) {
        return exitCode;
    }
    MainModel& model = operation->model();
    std::string file = arguments.file;
    if (arguments.latest) {
        // The connected unit's serial number comes from a scan; its newest backup from the store.
        // A scan that found the unit but no package for it still names it.
        (void)operation->RunToEnd(StartScan(model, operation->host()));
        if (model.displayed.unit.serial.empty()) {
            context.err << "quorfwupdate restore: --latest: the scan found no control unit; nothing was sent.\n";
            return kExitFailed;
        }
        const std::string& serial = model.displayed.unit.serial;
        const std::filesystem::path store = BackupStoreFolder(context.env);
        const std::vector<std::filesystem::path> stored = StoredSafetyBackups(store, serial);
        if (stored.empty()) {
            context.err << "quorfwupdate restore: --latest: no backup of the control unit " << serial << " in "
                        << store.string() << "; nothing was sent.\n";
            return kExitFailed;
        }
        // The first entry is reported as the newest, so this depends on StoredSafetyBackups
        // returning the newest backup first.
        file = stored.front().string();
        context.err << "quorfwupdate restore: the newest backup of the control unit " << serial << ": " << file << '\n';
    }
    if (!arguments.yes) {
        // The hook captures by reference and is called only inside the RunToEnd below, while
        // arguments, context and file are still alive. With --yes no hook is set, and the restore
        // runs without a question.
        operation->host().SetQuestion(
            [&] { return AskBeforeWriting(arguments, context, FormatUiString(kTextCliAskRestore, file)); });
    }
    (void)operation->RunToEnd(StartRestore(model, operation->host(), file));
    // ok is computed before the cancellation check, but a cancelled run returns before ok is used.
    const bool ok = model.userDataOutcome.message == kTextRestoreDone;
    const RestoreCounters& counters = model.userData.counters;

    const UserDataOutcome& outcome = model.userDataOutcome;
    if (outcome.cancelled) {
        context.err << "quorfwupdate restore: cancelled; nothing was sent.\n";
        return kExitUsage;
    }

    const std::string safetyNote = SafetyBackupNote(model.safetyBackupOutcome, "restore", context);
    CliJson fields;
    fields["file"] = file;
    if (model.safetyBackupOutcome.state == SafetyBackupOutcome::State::Taken) {
        fields["safetyBackup"] = model.safetyBackupOutcome.path;
    }
    // What the file held and the unit's users before the restore (null: not read).
    fields["fileFormat"] = outcome.format;
    fields["fileUsers"] = outcome.users;
    fields["fileTemplates"] = outcome.templates;
    // A negative unitUsers means the unit's count was not read, so the JSON gets null instead of a
    // number.
    fields["unitUsers"] = outcome.unitUsers >= 0 ? CliJson(outcome.unitUsers) : CliJson(nullptr);
    fields["users"] = counters.users;
    fields["templates0to9"] = counters.templates0to9;
    fields["templates10to14"] = counters.templates10to14;
    fields["templates15to19"] = counters.templates15to19;
    // The text is built in full and handed to WriteUserDataResult together with the JSON fields.
    std::string text = "Converter " + operation->converter() + '\n';
    if (!safetyNote.empty()) {
        text += safetyNote + '\n';
    }
    if (ok) {
        // For 12 users and 30, 2 and 0 templates this gives "Restore: F (12 users; templates 30 in
        // slots 0-9, 2 in 10-14, 0 in 15-19)".
        text += "Restore: " + file + " (" + std::to_string(counters.users) + " users; templates " +
                std::to_string(counters.templates0to9) + " in slots 0-9, " + std::to_string(counters.templates10to14) +
                " in 10-14, " + std::to_string(counters.templates15to19) + " in 15-19)\n";
    } else if (outcome.message == kTextRestoreFileChanged) {
        text += "Restore: " + file +
                " is not the backup the site book recorded under that name; nothing was written, the unit is "
                "unchanged\n";
    } else if (outcome.message == kTextBackupFileRefused) {
        text += "Restore: " + file + " is damaged or cut short; nothing was written, the unit is unchanged\n";
    } else {
        text += "Restore: failed\n";
    }
    WriteUserDataResult(arguments, context, *operation, ok, fields, text);
    // The exit code depends only on ok; the kind of failure shows only in the text.
    return ok ? kExitOk : kExitFailed;
}

}  // namespace quorfw
