#include <string>

#include "base/UiStringIds.h"
#include "cli/CliUserData.h"
#include "cli/CliVerbs.h"
#include "operations/ExportOperation.h"

namespace quorfw {

// quorfwupdate export FILE: the unit's access log as a CSV file.
int RunExportVerb(const CliArguments& arguments, CliContext& context)
{
    if (const int refused = CheckOutputFile("export", arguments, context); refused != kExitOk) {
        return refused;
    }
    int exitCode = kExitOk;
    auto operation = PrepareUserDataOperation(arguments, context, exitCode);
    if (!operation) {
        return exitCode;
    }
    MainModel& model = operation->model();
    const bool ok = operation->RunToEnd(StartExport(model, operation->host(), arguments.file));
    const UserDataOutcome& outcome = model.userDataOutcome;

    CliJson fields;
    fields["file"] = arguments.file;
    fields["records"] = outcome.records;
    std::string text = "Converter " + operation->converter() + '\n';
    if (ok) {
        text += "Export: " + arguments.file + " (" + std::to_string(outcome.records) + " log records)\n";
    } else if (outcome.message == kTextLogCsvNotCreated) {
        text += "Export: failed; " + arguments.file + " could not be written\n";
    } else if (outcome.logEmpty) {
        fields["note"] = "The access log is empty; no file was written.";
        text += "Export: the access log is empty; nothing to export, no file was written\n";
        context.resultError = "The access log is empty; no file was written.";
    } else {
        // The window says nothing here; a technician at a terminal should know why no file came.
        fields["note"] = "The access log could not be read; no file was written.";
        text += "Export: the access log could not be read; no file was written\n";
    }
    WriteUserDataResult(arguments, context, *operation, ok, fields, text);
    if (ok) {
        return kExitOk;
    }
    // An empty log is nothing to do; one that could not be read or written is a failure.
    return outcome.logEmpty ? kExitNothingToDo : kExitFailed;
}

}  // namespace quorfw
