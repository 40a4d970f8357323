/*
 * Runs a service visit as a fixed sequence of steps (scan, confirm, update, report) and turns it
 * into a report. ServiceVisitSteps holds the current step and a list of recorded step ends. Each
 * event method acts only while its own step is current; otherwise it changes nothing and returns
 * the current step. Outcome folds the recorded ends into one verdict. The free functions supply
 * the words for steps and ends, the plan of rows to update, and the report's file path.
 * WriteVisitReport reads the unit's history from the site book and passes it to the given writer.
 */
#include "operations/ServiceVisit.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cctype>
#include <ctime>
#include <system_error>

#include "base/AtomicFileWrite.h"
#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "model/GridRows.h"
#include "model/MainModel.h"
#include "sitebook/ServiceReport.h"
#include "sitebook/SiteBook.h"
#include "sitebook/SafetyBackupStore.h"

namespace quorfw {

namespace {

// True when any recorded step ended with the given end; an empty list gives false.
bool Has(const std::vector<VisitStepResult>& results, VisitStepEnd end)
{
    return std::any_of(results.begin(), results.end(), [end](const VisitStepResult& r) { return r.end == end; });
}

}  // namespace

// Returns the next step so event methods can return it directly, recording and moving on in one
// call.
VisitStep ServiceVisitSteps::Record(VisitStepName step, VisitStepEnd end, VisitStep next)
{
    results_.push_back({step, end});
    current_ = next;
    return next;
}

// Stopped is checked before success, so a stopped scan that also failed is recorded as Stopped and
// not as Failed.
VisitStep ServiceVisitSteps::ScanEnded(bool succeeded, bool updateOffered, bool stopped)
{
    if (current_ != VisitStep::Scan) {
        return current_;
    }
    if (stopped) {
        return Record(VisitStepName::Scan, VisitStepEnd::Stopped, VisitStep::Done);
    }
    if (!succeeded) {
        // Nothing is known for sure of the installation: no report of it.
        return Record(VisitStepName::Scan, VisitStepEnd::Failed, VisitStep::Done);
    }
    if (!updateOffered) {
        // The versions found are the visit's result: reported, but nothing was updated.
        return Record(VisitStepName::Scan, VisitStepEnd::NothingToDo, VisitStep::Report);
    }
    return Record(VisitStepName::Scan, VisitStepEnd::Ok, VisitStep::Confirm);
}

// Only a yes moves on to the update; a no ends the visit with Declined, and no report is written.
VisitStep ServiceVisitSteps::Answered(bool yes)
{
    if (current_ != VisitStep::Confirm) {
        return current_;
    }
    return yes ? Record(VisitStepName::Confirm, VisitStepEnd::Ok, VisitStep::Update)
               : Record(VisitStepName::Confirm, VisitStepEnd::Declined, VisitStep::Done);
}

// May push two results, Update and then RestartCheck, the second only when some station was
// programmed. For example, a successful update with two stations programmed and one not verified
// records Update ok and RestartCheck failed, so Outcome gives Failed. A nothing-to-do outcome
// skips both and goes straight to the report.
VisitStep ServiceVisitSteps::UpdateEnded(bool succeeded, const UpdateOutcome& outcome, bool stopped)
{
    if (current_ != VisitStep::Update) {
        return current_;
    }
    if (stopped) {
        return Record(VisitStepName::Update, VisitStepEnd::Stopped, VisitStep::Done);
    }
    if (outcome.nothingToDo) {
        return Record(VisitStepName::Update, VisitStepEnd::NothingToDo, VisitStep::Report);
    }
    results_.push_back({VisitStepName::Update, succeeded ? VisitStepEnd::Ok : VisitStepEnd::Failed});
    if (outcome.programmed > 0) {
        results_.push_back(
            {VisitStepName::RestartCheck, outcome.AllVerified() ? VisitStepEnd::Ok : VisitStepEnd::Failed});
    }
    // A failed update is reported too: the report says which stations were not verified.
    current_ = VisitStep::Report;
    return current_;
}

// For an update that never ran: the user's refusal counts as Declined and anything else as Failed;
// either way the visit ends without a report.
VisitStep ServiceVisitSteps::UpdateNotStarted(bool declined)
{
    if (current_ != VisitStep::Update) {
        return current_;
    }
    return Record(VisitStepName::Update, declined ? VisitStepEnd::Declined : VisitStepEnd::Failed, VisitStep::Done);
}

VisitStep ServiceVisitSteps::ReportEnded(bool written)
{
    if (current_ != VisitStep::Report) {
        return current_;
    }
    return Record(VisitStepName::Report, written ? VisitStepEnd::Ok : VisitStepEnd::Failed, VisitStep::Done);
}

// The verdict follows a fixed order: Failed, then Stopped, then Declined, then NothingToDo. For
// example, a scan with nothing to do followed by a report that failed gives Failed.
VisitOutcome ServiceVisitSteps::Outcome() const
{
    // A visit that has not come to its end has not verified anything.
    if (current_ != VisitStep::Done || Has(results_, VisitStepEnd::Failed)) {
        return VisitOutcome::Failed;
    }
    if (Has(results_, VisitStepEnd::Stopped)) {
        return VisitOutcome::Stopped;
    }
    if (Has(results_, VisitStepEnd::Declined)) {
        return VisitOutcome::Declined;
    }
    if (Has(results_, VisitStepEnd::NothingToDo)) {
        return VisitOutcome::NothingToDo;
    }
    return VisitOutcome::Verified;
}

// Lowercase words for the step names; a value outside the listed cases gives an empty string.
const char* VisitStepWord(VisitStepName step)
{
    switch (step) {
    case VisitStepName::Scan:
        return "scan";
    case VisitStepName::Confirm:
        return "confirm";
    case VisitStepName::Update:
        return "update";
    case VisitStepName::RestartCheck:
        return "restart-check";
    case VisitStepName::Report:
        return "report";
    }
    return "";
}

// Lowercase words for the step ends, with the same empty-string fallback.
const char* VisitStepEndWord(VisitStepEnd end)
{
    switch (end) {
    case VisitStepEnd::Ok:
        return "ok";
    case VisitStepEnd::Failed:
        return "failed";
    case VisitStepEnd::NothingToDo:
        return "nothing-to-do";
    case VisitStepEnd::Declined:
        return "declined";
    case VisitStepEnd::Stopped:
        return "stopped";
    }
    return "";
}

// Lists each present row the display offers an update for, from the unit row up to the module row
// count. The name and serial come from the row's cells when they have them, else from the row's
// information. The target version is the row's "available" cell text.
std::vector<VisitPlanRow> VisitPlanOf(const MainModel& model)
{
    std::vector<VisitPlanRow> plan;
    for (int row = kUnitRow; row < kModuleRowCount; ++row) {
        const ModuleInfo& info = model.displayed.Row(row);
        if (info.present == 0 || !model.displayed.UpdateOffered(row)) {
            continue;
        }
        const RowCells& cells = model.Cells(row);
        VisitPlanRow entry;
        entry.row = row;
        entry.name = cells.identity.hasName ? cells.identity.name : info.moduleName;
        if (entry.name.empty()) {
            // As the report names the station.
            entry.name = row == kUnitRow ? LoadUiString(kTextReportUnit) : FormatUiString(kTextReportModule, row);
        }
        entry.serial = cells.identity.serial.empty() ? info.serial : cells.identity.serial;
        entry.fromVersion = cells.identity.version;
        entry.toVersion = cells.available;
        plan.push_back(std::move(entry));
    }
    return plan;
}

// Creates the unit's folder as a side effect. On failure it sets error and returns nullopt;
// otherwise the name is a UTC stamp of nowMs followed by "-visit.pdf".
std::optional<std::filesystem::path> VisitReportStoreFile(const EnvironmentLookup& env, const std::string& unitSerial,
                                                          std::int64_t nowMs, std::string& error)
{
    const std::filesystem::path store = BackupStoreFolder(env);
    if (store.empty()) {
        error = "no home folder for the backup store";
        return std::nullopt;
    }
    // The unit's folder of the safety backups, so a visit's report lies beside them.
    const std::filesystem::path folder = UnitBackupFolder(store, unitSerial);
    std::string reason;
    if (!MakeUnitBackupFolder(store, folder, reason)) {
        error = "cannot make the folder " + folder.string() + ": " + reason;
        return std::nullopt;
    }
    const auto when = std::chrono::system_clock::time_point(std::chrono::milliseconds(nowMs));
    return folder / (UtcFileStamp(when) + "-visit.pdf");
}

// Returns an empty string on success and the error text otherwise. The file format is checked
// before the site book is read.
std::string WriteVisitReport(SiteBook& book, const std::string& unitSerial, const std::filesystem::path& file,
                             std::int64_t nowMs, const VisitReportWriter& write)
{
    if (!ServiceReportFormatOf(file)) {
        return "the report is written as .pdf or .html, not " + file.string();
    }
    HistoryFilter filter;
    filter.unitSerial = unitSerial;
    std::string error;
    const auto history = book.History(filter, error);
    if (!history) {
        return book.File().string() + ": " + error;
    }
    // The newest day at the unit: today's, which the scan of this visit has just recorded.
    const std::optional<ServiceVisit> visit = ChooseVisit(unitSerial, *history, std::nullopt);
    if (!visit) {
        return "the site book holds no operation at unit " + unitSerial;
    }
    if (!write(*visit, file, nowMs, error)) {
        // A writer that fails without a message still yields a non-empty error, since an empty
        // return means success.
        return error.empty() ? std::string("the report could not be written") : error;
    }
    return {};
}

}  // namespace quorfw
