/*
 * Runs the backup verb. It refuses an unusable output file before any bus work and prepares a
 * user-data operation. It then runs the backup started on the model to its end. Finally it reports
 * the file, with the format and the user and template counts of the model's user-data outcome,
 * both as JSON fields and as text.
 */
#include <string>

#include "cli/CliUserData.h"
#include "cli/CliVerbs.h"
#include "operations/BackupOperation.h"

namespace quorfw {

// quorfwupdate backup FILE: the unit's users, templates and unit data into a backup file.
int RunBackupVerb(const CliArguments& arguments, CliContext& context)
{
    if (const int refused = CheckOutputFile("backup", arguments, context); refused != kExitOk) {
        return refused;
    }
    int exitCode = kExitOk;
    // On a null operation the preparation has already set exitCode, which is returned as it
    // stands.
    auto operation = PrepareUserDataOperation(arguments, context, exitCode);
    if (!operation) {
        return exitCode;
    }
    MainModel& model = operation->model();
    const bool ok = operation->RunToEnd(StartBackup(model, operation->host(), arguments.file));
    const UserDataOutcome& outcome = model.userDataOutcome;

    CliJson fields;
    fields["file"] = arguments.file;
    fields["format"] = outcome.format;
    fields["users"] = outcome.users;
    fields["templates"] = outcome.templates;
    std::string text = "Converter " + operation->converter() + '\n';
    if (ok) {
        text += "Backup: " + arguments.file + " (format " + std::to_string(outcome.format) + ", " +
                std::to_string(outcome.users) + " users, " + std::to_string(outcome.templates) + " templates)\n";
    } else {
        text += "Backup: failed; " + arguments.file + " was not written\n";
    }
    WriteUserDataResult(arguments, context, *operation, ok, fields, text);
    return ok ? kExitOk : kExitFailed;
}

}  // namespace quorfw
