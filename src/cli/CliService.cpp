/*
 * Runs the service visit as one sequence. The report target and consent are checked before the bus
 * is opened. Then come the scan, package selection, the plan with its question, the update and the
 * visit report. ServiceVisitSteps returns the next step after each result, and each block runs
 * only when that step was returned. The final outcome chooses both the printed word and the exit
 * status, as event lines and a result object with --json, or as text otherwise.
 */
#include <chrono>
#include <istream>
#include <string>

#include "base/AtomicFileWrite.h"
#include "base/Clock.h"
#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "cli/CliJson.h"
#include "cli/CliOperation.h"
#include "cli/CliOutput.h"
#include "cli/CliVerbs.h"
#include "model/RunEstimate.h"
#include "operations/ScanUpdateOperation.h"
#include "operations/ServiceVisit.h"
#include "cli/ServiceReportFile.h"
#include "sitebook/SiteBook.h"

namespace quorfw {

namespace {

constexpr const char* kVerb = "quorfwupdate service: ";

// The report file is checked before the bus is touched: a visit whose report cannot be
// written would end unverified after the update has already run.
int RefuseReportFile(const CliArguments& arguments, CliContext& context)
{
    // Without --report the report goes to a file found later in the store folder, so there is
    // nothing to check yet.
    if (!arguments.report) {
        return kExitOk;
    }
    // Standard output carries the visit's events; the report goes to a file of its own.
    if (IsStandardOutput(*arguments.report) || !ServiceReportFormatOf(*arguments.report)) {
        context.err << kVerb << "--report: the report is written to a .pdf or .html file, not " << *arguments.report
                    << '\n';
        return kExitUsage;
    }
    // Any refusal text from OutputTargetRefusal stops the verb as a usage error, before anything
    // is sent.
    if (const auto refusal = OutputTargetRefusal(*arguments.report)) {
        context.err << kVerb << "--report: " << *refusal << '\n';
        return kExitUsage;
    }
    return kExitOk;
}

// The visit updates the installation: a person at a terminal is asked once the plan is
// shown, a script must say --yes, and anyone else is refused before anything is sent.
int RefuseUnconfirmedVisit(const CliArguments& arguments, CliContext& context)
{
    // This is the same condition as in RefuseWithoutConsent. Because it passed, AskToUpdate below
    // reads context.in only when there is an interactive input.
    if (arguments.yes || (context.inputTerminal && context.in != nullptr)) {
        return kExitOk;
    }
    context.err << kVerb
                << "not confirmed: the visit updates the installation and no one is at a terminal to be asked. "
                   "Give --yes to run it without a question. Nothing was sent.\n";
    return kExitUsage;
}

void WritePlan(const CliArguments& arguments, CliContext& context, const MainModel& model)
{
    // VisitPlanOf gives one row per station with its current and offered version.
    const std::vector<VisitPlanRow> plan = VisitPlanOf(model);
    if (arguments.json) {
        CliJson stations = CliJson::array();
        for (const VisitPlanRow& row : plan) {
            stations.push_back({{"row", row.row},
                                {"name", row.name},
                                {"serial", row.serial},
                                {"from", row.fromVersion},
                                {"to", row.toVersion}});
        }
        CliJson json = CliJson::object();
        json["stations"] = stations;
        json["estimate"] = model.updateEstimate ? EstimateJson(*model.updateEstimate) : CliJson();
        // The plan goes out as a single event line and is flushed, so a stream reader gets it
        // before the question waits. Without an estimate the field holds an empty CliJson().
        context.out << EventLine("plan", json) << '\n' << std::flush;
        return;
    }
    context.out << "Plan:\n";
    for (const VisitPlanRow& row : plan) {
        context.out << "  "
                    << FormatUiString(kTextServiceVisitPlanLine, row.name, row.serial, row.fromVersion, row.toVersion)
                    << '\n';
    }
    if (model.updateEstimate) {
        WriteEstimateText(context.out, *model.updateEstimate);
    }
    // Flushed before the question is written to stderr, so the plan appears first.
    context.out << std::flush;
}

bool AskToUpdate(CliContext& context)
{
    context.err << "Update these stations now? [y/N] " << std::flush;
    std::string answer;
    // Only exactly "y", "Y" or "yes" counts. End of input, a read error or any other answer, such
    // as "YES" or " y", declines.
    return std::getline(*context.in, answer) && (answer == "y" || answer == "Y" || answer == "yes");
}

// file is where the report was or would be written; failure is empty on success and otherwise says
// why.
struct VisitReport {
    std::string file;
    std::string failure;
};

VisitReport WriteReport(const CliArguments& arguments, CliContext& context, const MainModel& model)
{
    VisitReport report;
    // Wall time in milliseconds since the epoch, used both to name the stored report and to write
    // it.
    const std::int64_t nowMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(context.clock.WallTime().time_since_epoch()).count();
    const std::string& serial = model.displayed.unit.serial;
    if (arguments.report) {
        report.file = *arguments.report;
    } else if (const auto file = VisitReportStoreFile(context.env, serial, nowMs, report.failure)) {
        report.file = file->string();
    } else {
        return report;
    }
    // The report is made from a SiteBook's history, so a model whose site book is of another type
    // cannot give one.
    auto* book = dynamic_cast<SiteBook*>(model.siteBook.get());
    if (book == nullptr) {
        report.failure = "no home folder for the site book the report is made from; set QUORFW_SITEBOOK";
        return report;
    }
    // An empty string back means the write succeeded, and ReportEnded below is told so.
    report.failure = WriteVisitReport(*book, serial, report.file, nowMs, WriteServiceReportFile);
    return report;
}

const char* OutcomeWord(VisitOutcome outcome)
{
    switch (outcome) {
    case VisitOutcome::Verified:
        return "verified";
    case VisitOutcome::NothingToDo:
        return "nothing-to-do";
    case VisitOutcome::Failed:
        return "failed";
    case VisitOutcome::Declined:
        return "declined";
    case VisitOutcome::Stopped:
        return "stopped";
    }
    // Reached only for a value that is not one of the enumerators.
    return "";
}

int ExitStatusOf(VisitOutcome outcome)
{
    switch (outcome) {
    case VisitOutcome::Verified:
        return kExitOk;
    case VisitOutcome::NothingToDo:
        return kExitNothingToDo;
    case VisitOutcome::Declined:
        return kExitUsage;  // as a restore not confirmed
    case VisitOutcome::Failed:
    case VisitOutcome::Stopped:
        // A failed visit and a stopped visit both end here with kExitFailed.
        break;
    }
    return kExitFailed;
}

void WriteResult(const CliArguments& arguments, CliContext& context, CliOperation& operation,
                 const ServiceVisitSteps& steps, const VisitReport& report)
{
    const MainModel& model = operation.model();
    const UpdateOutcome& outcome = model.updateOutcome;
    // A path counts as reported only when the write left no failure, so a failed write gets no
    // Report line and a null "report" field.
    const bool reported = !report.file.empty() && report.failure.empty();
    if (arguments.json) {
        // RunCliVerb writes the result event, "ok" by the exit status.
        CliJson& json = context.result;
        json["outcome"] = OutcomeWord(steps.Outcome());
        json["converter"] = operation.converter();
        CliJson list = CliJson::array();
        for (const VisitStepResult& step : steps.Results()) {
            list.push_back({{"step", VisitStepWord(step.step)}, {"end", VisitStepEndWord(step.end)}});
        }
        json["steps"] = list;
        json["report"] = reported ? CliJson(report.file) : CliJson();
        if (!report.failure.empty()) {
            json["reportFailure"] = report.failure;
        }
        json["updated"] = outcome.programmed;
        // verified is a collection; only the number of its entries is reported.
        json["verified"] = outcome.verified.size();
        json["notConfirmed"] = outcome.notConfirmed;
        json["otherVersion"] = outcome.otherVersion;
        WriteInstallationJson(json, model);
        return;
    }
    context.out << "Converter " << operation.converter() << '\n';
    WriteInstallationText(context.out, model);
    for (const VisitStepResult& step : steps.Results()) {
        context.out << "Visit " << VisitStepWord(step.step) << ": " << VisitStepEndWord(step.end) << '\n';
    }
    if (reported) {
        context.out << "Report: " << report.file << '\n';
    }
    context.out << "Service visit: " << OutcomeWord(steps.Outcome()) << '\n';
}

}  // namespace

// quorfwupdate service: the whole visit in one run: scan, the plan and its estimate, the
// question, the update with its restart check, and the report of the visit.
int RunServiceVerb(const CliArguments& arguments, CliContext& context)
{
    // The report target is checked before consent, so a bad --report is refused even with --yes.
    if (const int refused = RefuseReportFile(arguments, context); refused != kExitOk) {
        return refused;
    }
    if (const int refused = RefuseUnconfirmedVisit(arguments, context); refused != kExitOk) {
        return refused;
    }
    int exitCode = kExitOk;
    auto operation =
        CliOperation::Prepare(arguments, context, CliOperation::EventHostOptions(arguments, context), exitCode);
    if (!operation) {
        return exitCode;
    }
    MainModel& model = operation->model();
    CliHost& host = operation->host();
    // A lambda, so each check reads the signal anew; a stop that arrives during a step shows in
    // the next transition.
    const auto stopped = [&context] { return context.run.StopSignal() != 0; };

    ServiceVisitSteps steps;
    const bool scanned = operation->RunToEnd(StartScan(model, host));
    // Package selection is skipped after a failed or stopped scan. A selection error returns at
    // once, without a result.
    if (scanned && !stopped()) {
        if (const int chosen = operation->SelectPackage(arguments, "service"); chosen != kExitOk) {
            return chosen;
        }
    }
    // The scan's success, whether an update is both possible and offered, and whether a signal
    // came in decide the next step. Any step but Confirm skips the plan and the question.
    VisitStep next = steps.ScanEnded(scanned, model.CanUpdate() && model.displayed.AnyUpdateOffered(), stopped());
    if (next == VisitStep::Confirm) {
        WritePlan(arguments, context, model);
        // --yes skips the question. Otherwise the answer read from the terminal chooses between
        // the update and a declined visit.
        next = steps.Answered(arguments.yes || AskToUpdate(context));
    }
    if (next == VisitStep::Update) {
        // The visit's question was the confirmation; the update's own warning is still shown.
        const bool updated = operation->RunToEnd(StartUpdate(model, host));
        next = steps.UpdateEnded(updated, model.updateOutcome, stopped());
    }
    VisitReport report;
    if (next == VisitStep::Report) {
        // The report is attempted only when the steps reached it. A failed write is said on stderr
        // and passed to ReportEnded, which sets the final outcome.
        report = WriteReport(arguments, context, model);
        if (!report.failure.empty()) {
            context.err << kVerb << "the report was not written: " << report.failure << '\n';
        }
        next = steps.ReportEnded(report.failure.empty());
    }
    // The result is written on every path that got this far, including a declined or stopped
    // visit.
    WriteResult(arguments, context, *operation, steps, report);
    return ExitStatusOf(steps.Outcome());
}

}  // namespace quorfw
