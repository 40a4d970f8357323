/*
 * Carries out the update command: a scan of the bus, the choice of a package, a question before
 * writing, the update run, and the printing of its outcome as JSON members or text. RunUpdateVerb
 * drives one CliOperation whose model and host the helpers read. Every exit after the operation is
 * prepared writes a result, except a declined question, and UpdateExitStatus turns the model's
 * update outcome into the exit status. SafetyBackupNote turns the backup's outcome into a note and
 * prints a line on stderr when the backup failed.
 */
#include <filesystem>
#include <string>
#include <vector>

#include "operations/ScanUpdateOperation.h"
#include "model/SafetyBackupSettings.h"
#include "model/GridRows.h"
#include "model/PackageAvailability.h"
#include "cli/CliOperation.h"
#include "cli/CliPackageFolder.h"
#include "cli/CliQuestion.h"
#include "cli/CliOutput.h"
#include "cli/CliVerbs.h"
#include "cli/CliJson.h"
#include "base/UiStringIds.h"
#include "base/UiStrings.h"

namespace quorfw {

namespace {

// Copies the serials into a JSON array in their given order; an empty vector gives an empty array.
CliJson SerialList(const std::vector<std::string>& serials)
{
    CliJson list = CliJson::array();
    for (const std::string& serial : serials) {
        list.push_back(serial);
    }
    return list;
}

// The run's result: the installation as shown, and how many stations were updated and
// verified, and which were not.
void WriteResult(const CliArguments& arguments, CliContext& context, CliOperation& operation, bool ok,
                 const std::string& note)
{
    const MainModel& model = operation.model();
    const UpdateOutcome& outcome = model.updateOutcome;
    // The log lines are taken before the JSON branch, so they are drained in both modes, though
    // only the text form prints them.
    const std::vector<std::string> logLines = operation.host().TakeLogLines();
    if (arguments.json) {
        CliJson& json = context.result;
        json["converter"] = operation.converter();
        if (!note.empty()) {
            json["note"] = note;
        }
        json["updated"] = outcome.programmed;
        json["verified"] = outcome.verified.size();
        json["notConfirmed"] = SerialList(outcome.notConfirmed);
        json["otherVersion"] = SerialList(outcome.otherVersion);
        // The backup path appears only when a backup was taken; a failed or skipped backup leaves
        // the member out.
        if (model.safetyBackupOutcome.state == SafetyBackupOutcome::State::Taken) {
            json["safetyBackup"] = model.safetyBackupOutcome.path;
        }
        WriteInstallationJson(json, model);
        return;
    }
    context.out << "Converter " << operation.converter() << '\n';
    WriteInstallationText(context.out, model);
    if (!note.empty()) {
        context.out << note << '\n';
    }
    // nothingToDo takes precedence over ok, so a run with nothing to update never prints "Update:
    // failed".
    if (outcome.nothingToDo) {
        context.out << "Update: nothing to do\n";
    } else {
        context.out << (ok ? "Update: ok\n" : "Update: failed\n");
    }
    if (!logLines.empty()) {
        context.out << "Update log:\n";
        for (const std::string& line : logLines) {
            context.out << "  " << line << '\n';
        }
    }
}

// What the update would write where: the offered stations with their versions now and after.
std::string UpdateQuestion(const MainModel& model)
{
    std::string stations;
    int count = 0;
    // Only rows from the unit row up to the scanned module rows are considered; absent rows and
    // rows with no update offered are skipped and not counted.
    for (int row = kUnitRow; row < kScannedModuleRows; ++row) {
        const ModuleInfo& info = model.displayed.Row(row);
        if (info.present == 0 || !model.displayed.UpdateOffered(row)) {
            continue;
        }
        const RowCells& cells = model.Cells(row);
        // The scanned identity's serial is preferred, with the row's own as fallback; a missing
        // version shows as "-", giving entries like "S1 - -> V2".
        const std::string& serial = cells.identity.serial.empty() ? info.serial : cells.identity.serial;
        stations += (stations.empty() ? "" : ", ") + serial + " " +
                    (cells.identity.version.empty() ? std::string("-") : cells.identity.version) + " -> " +
                    cells.available;
        ++count;
    }
    // Without a selected package the file name shows as "-", as does a unit without a serial.
    const UpdateFile* package = model.PackageOfItem(model.SelectedItemData());
    const std::string file =
        package != nullptr ? std::filesystem::path(package->GetPath()).filename().string() : std::string("-");
    const std::string unit = model.displayed.unit.serial.empty() ? std::string("-") : model.displayed.unit.serial;
    return FormatUiString(kTextCliAskUpdate, count, unit, file, stations);
}

}  // namespace

std::string SafetyBackupNote(const SafetyBackupOutcome& outcome, const char* verb, CliContext& context)
{
    switch (outcome.state) {
    case SafetyBackupOutcome::State::Taken:
        return "Safety backup: " + outcome.path + " (" + std::to_string(outcome.users) + " users, " +
               std::to_string(outcome.templates) + " templates)";
    case SafetyBackupOutcome::State::Failed:
        // Only the Failed case prints to stderr; the returned note then tells the result that
        // nothing reached the unit.
        context.err << "quorfwupdate " << verb << ": the safety backup failed: " << outcome.failure
                    << "; nothing was written. Give --no-safety-backup to " << verb << " without it.\n";
        return "The safety backup failed (" + outcome.failure + "); nothing was written to the unit.";
    case SafetyBackupOutcome::State::NotTaken:
    // No note for these: the caller gets an empty string and adds nothing.
    case SafetyBackupOutcome::State::WentOnWithout:
        break;
    }
    return {};
}

// quorfwupdate update: a scan, then the update run on that installation.
int RunUpdateVerb(const CliArguments& arguments, CliContext& context)
{
    // The refusal check comes before Prepare, so a refused run opens no operation; its status is
    // returned as given.
    if (const int refused = RefuseWithoutConsent("update", arguments, context, {}); refused != kExitOk) {
        return refused;
    }
    int exitCode = kExitOk;
    const CliHost::Options hostOptions = CliOperation::EventHostOptions(arguments, context);
    auto operation = CliOperation::Prepare(arguments, context, hostOptions, exitCode);
    if (!operation) {
        return exitCode;
    }
    MainModel& model = operation->model();
    CliHost& host = operation->host();

    if (!operation->RunToEnd(StartScan(model, host))) {
        // A failed scan with a readable bus and no fitting package is reported as nothing to do
        // rather than as a failure, so the status becomes kExitNothingToDo.
        if (host.BusRead() && model.selector.empty()) {
            // The bus was read fine and no package fits it: nothing is offered.
            model.updateOutcome = UpdateOutcome{};
            model.updateOutcome.nothingToDo = true;
            context.resultError = "No package fits every station found; nothing was programmed.";
            WriteResult(arguments, context, *operation, false, context.resultError);
            return UpdateExitStatus(false, model.updateOutcome);
        }
        WriteResult(arguments, context, *operation, false, "The scan failed; nothing was programmed.");
        return kExitFailed;
    }
    if (const int chosen = operation->SelectPackage(arguments, "update"); chosen != kExitOk) {
        return chosen;
    }
    if (!model.CanUpdate() || !model.displayed.AnyUpdateOffered()) {
        // As the window's Update says it; no success is claimed.
        model.updateOutcome = UpdateOutcome{};
        model.updateOutcome.nothingToDo = true;
        host.ShowMessage(kTextNothingToUpdate, LoadUiString(kTextNothingToUpdate));
        context.resultError = LoadUiString(kTextNothingToUpdate);
        WriteResult(arguments, context, *operation, false, {});
        return UpdateExitStatus(false, model.updateOutcome);
    }
    // A declined question returns the usage status without calling WriteResult.
    if (!AskBeforeWriting(arguments, context, UpdateQuestion(model))) {
        context.err << "quorfwupdate update: not confirmed; nothing was programmed.\n";
        return kExitUsage;
    }
    const bool ok = operation->RunToEnd(StartUpdate(model, host));
    std::string note = SafetyBackupNote(model.safetyBackupOutcome, "update", context);
    const UpdateFile* chosen = model.PackageOfItem(model.SelectedItemData());
    UpdateFile probe;
    // Only when the run failed and there is no backup note: the selected package is loaded again,
    // to tell a package that vanished or became unreadable apart from a failure on the bus.
    if (!ok && note.empty() && chosen != nullptr && !probe.Load(chosen->GetPath(), false)) {
        note = "The package " + chosen->GetPath() + " can no longer be read; nothing of it was programmed.";
        context.err << "quorfwupdate update: cannot read the package " << chosen->GetPath() << '\n';
    }
    WriteResult(arguments, context, *operation, ok, note);
    return UpdateExitStatus(ok, model.updateOutcome);
}

int UpdateExitStatus(bool succeeded, const UpdateOutcome& outcome)
{
    if (outcome.nothingToDo) {
        // Checked first: nothing to do stands whatever `succeeded` says.
        return kExitNothingToDo;
    }
    // Every programmed station answered with its new version and took its settings back.
    return succeeded && outcome.AllVerified() ? kExitOk : kExitFailed;
}

}  // namespace quorfw
