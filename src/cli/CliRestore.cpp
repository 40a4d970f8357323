#include <string>

#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "cli/CliQuestion.h"
#include "cli/CliUserData.h"
#include "cli/CliVerbs.h"
#include "operations/RestoreOperation.h"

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
    auto operation = PrepareUserDataOperation(arguments, context, exitCode);
    if (!operation) {
        return exitCode;
    }
    if (!arguments.yes) {
        operation->host().SetQuestion(
            [&] { return AskBeforeWriting(arguments, context, FormatUiString(kTextCliAskRestore, arguments.file)); });
    }
    MainModel& model = operation->model();
    (void)operation->RunToEnd(StartRestore(model, operation->host(), arguments.file));
    const bool ok = model.userDataOutcome.message == kTextRestoreDone;
    const RestoreCounters& counters = model.userData.counters;

    const UserDataOutcome& outcome = model.userDataOutcome;
    if (outcome.cancelled) {
        context.err << "quorfwupdate restore: cancelled; nothing was sent.\n";
        return kExitUsage;
    }

    CliJson fields;
    fields["file"] = arguments.file;
    // What the file held and the unit's users before the restore (null: not read).
    fields["fileFormat"] = outcome.format;
    fields["fileUsers"] = outcome.users;
    fields["fileTemplates"] = outcome.templates;
    fields["unitUsers"] = outcome.unitUsers >= 0 ? CliJson(outcome.unitUsers) : CliJson(nullptr);
    fields["users"] = counters.users;
    fields["templates0to9"] = counters.templates0to9;
    fields["templates10to14"] = counters.templates10to14;
    fields["templates15to19"] = counters.templates15to19;
    std::string text = "Converter " + operation->converter() + '\n';
    if (ok) {
        text += "Restore: " + arguments.file + " (" + std::to_string(counters.users) + " users; templates " +
                std::to_string(counters.templates0to9) + " in slots 0-9, " + std::to_string(counters.templates10to14) +
                " in 10-14, " + std::to_string(counters.templates15to19) + " in 15-19)\n";
    } else if (outcome.message == kTextBackupFileRefused) {
        text += "Restore: " + arguments.file + " is damaged or cut short; nothing was written, the unit is unchanged\n";
    } else {
        text += "Restore: failed\n";
    }
    WriteUserDataResult(arguments, context, *operation, ok, fields, text);
    return ok ? kExitOk : kExitFailed;
}

}  // namespace quorfw
