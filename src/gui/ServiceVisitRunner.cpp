/*
 * Drives a service visit through the window's OperationRunner. Start begins a scan, and each
 * queued operationEnded reaches OnOperationEnded, which feeds the result into ServiceVisitSteps.
 * Advance then acts on the step it returns: it asks the plan question, starts the update, writes
 * the report, or finishes. steps_ exists from Start until Finish and is what Running reports. The
 * report path and the failure text are kept for the closing message and for the visitEnded signal.
 */
#include "gui/ServiceVisitRunner.h"

#include <chrono>

#include "base/Clock.h"
#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "gui/CModuleUpdate2Dlg.h"
#include "gui/WindowPrompts.h"
#include "model/RunEstimate.h"
#include "operations/ScanUpdateOperation.h"
#include "sitebook/SiteBook.h"

namespace quorfw {

ServiceVisitRunner::ServiceVisitRunner(CModuleUpdate2Dlg& window, UpdateHost& host, const WindowContext& context)
    : QObject(&window), window_(window), host_(host), context_(context)
{
    setObjectName(QStringLiteral("serviceVisit"));
    // Queued: the next step starts once the ended run's last host call has returned.
    connect(&window_, &CModuleUpdate2Dlg::operationEnded, this, &ServiceVisitRunner::OnOperationEnded,
            Qt::QueuedConnection);
}

bool ServiceVisitRunner::Closing() const
{
    // Both states mean the user is leaving the window: a yes counts as no, and Finish shows no
    // message.
    const OperationRunner::State state = window_.Runner().state();
    return state == OperationRunner::State::Closing || state == OperationRunner::State::Closed;
}

void ServiceVisitRunner::Start()
{
    // A second Start while a visit runs is ignored.
    if (Running()) {
        return;
    }
    steps_.emplace();
    reportFile_.clear();
    reportFailure_.clear();
    // Refreshing now that Running is true disables the other bus commands before
    // StartAfterPrevious waits.
    window_.RefreshCommands();
    if (!window_.Runner().StartAfterPrevious([this] { return StartScan(window_.model(), host_); }, {})) {
        // A scan that did not start counts as a failed scan with no update offered, so the steps
        // decide the end without any operation.
        Advance(steps_->ScanEnded(false, false, false));
        return;
    }
    window_.RefreshCommands();
}

void ServiceVisitRunner::OnOperationEnded(bool succeeded)
{
    // Ends reported while no visit runs are ignored.
    if (!Running()) {
        return;
    }
    MainModel& model = window_.model();
    if (steps_->Current() == VisitStep::Scan) {
        // An update counts as offered only when the model can update and the displayed scan offers
        // at least one.
        Advance(steps_->ScanEnded(succeeded, model.CanUpdate() && model.displayed.AnyUpdateOffered(), Closing()));
    } else if (steps_->Current() == VisitStep::Update) {
        Advance(steps_->UpdateEnded(succeeded, model.updateOutcome, Closing()));
    }
}

void ServiceVisitRunner::Advance(VisitStep next)
{
    // Confirm is settled here rather than by an operation, so a single call can move on through
    // Update, Report and Done.
    if (next == VisitStep::Confirm) {
        const MainModel& model = window_.model();
        std::string plan;
        for (const VisitPlanRow& row : VisitPlanOf(model)) {
            plan +=
                FormatUiString(kTextServiceVisitPlanLine, row.name, row.serial, row.fromVersion, row.toVersion) + "\n";
        }
        const std::string estimate =
            model.updateEstimate
                ? FormatUiString(kTextUpdateEstimate, DurationText(model.updateEstimate->updateSeconds))
                : std::string();
        const bool yes = context_.prompts.AskYesNo(&window_, kTextServiceVisitQuestion,
                                                   FormatUiString(kTextServiceVisitQuestion, plan, estimate));
        // A yes given while the window closes counts as no.
        next = steps_->Answered(yes && !Closing());
    }
    // When the update starts, this returns and its end comes back through OnOperationEnded;
    // otherwise the steps choose what follows.
    if (next == VisitStep::Update) {
        next = StartUpdateStep();
        if (next == VisitStep::Update) {
            window_.RefreshCommands();
            return;  // OnOperationEnded goes on
        }
    }
    if (next == VisitStep::Report) {
        next = steps_->ReportEnded(WriteReport());
    }
    if (next == VisitStep::Done) {
        Finish();
    }
}

VisitStep ServiceVisitRunner::StartUpdateStep()
{
    // result stays Started unless the start lambda runs and sets it; only a Cancelled result is
    // passed on differently.
    auto result = MainModel::StartResult::Started;
    const bool started = window_.Runner().StartAfterPrevious(
        [this, &result] {
            result = StartUpdate(window_.model(), host_);
            return result;
        },
        {});
    if (started) {
        return VisitStep::Update;
    }
    return steps_->UpdateNotStarted(result == MainModel::StartResult::Cancelled);
}

bool ServiceVisitRunner::WriteReport()
{
    // One timestamp serves both the store file and the report it is passed to.
    const std::int64_t nowMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(context_.clock.WallTime().time_since_epoch()).count();
    const std::string serial = window_.model().displayed.unit.serial;
    const auto file = VisitReportStoreFile(context_.env, serial, nowMs, reportFailure_);
    // With no file, VisitReportStoreFile has left its reason in reportFailure_.
    if (!file) {
        return false;
    }
    // Only a SiteBook can make the report; any other kind of book fails with a text of its own.
    auto* book = dynamic_cast<SiteBook*>(context_.siteBook.get());
    if (book == nullptr) {
        reportFailure_ = "no site book to make the report from";
        return false;
    }
    reportFailure_ = WriteVisitReport(*book, serial, *file, nowMs, context_.writeReport);
    // An empty failure text means the report was written; only then is its path kept.
    if (reportFailure_.empty()) {
        reportFile_ = file->string();
    }
    return reportFailure_.empty();
}

void ServiceVisitRunner::Finish()
{
    const VisitOutcome outcome = steps_->Outcome();
    // This is read before steps_.reset() drops the results: it says whether the visit reached the
    // report step.
    const bool reportStep = !steps_->Results().empty() && steps_->Results().back().step == VisitStepName::Report;
    steps_.reset();
    // A stopped visit, or one ended by closing the window, shows nothing; the commands are still
    // refreshed and visitEnded still goes out.
    if (outcome != VisitOutcome::Stopped && !Closing()) {
        // If a report was written, the text gives the outcome with the path; if the report step
        // failed, its reason; otherwise it says the visit ended early.
        std::uint32_t id = kTextServiceVisitEndedEarly;
        std::string text;
        if (!reportFile_.empty()) {
            id = outcome == VisitOutcome::Verified      ? kTextServiceVisitVerified
                 : outcome == VisitOutcome::NothingToDo ? kTextServiceVisitNothingToDo
                                                        : kTextServiceVisitFailed;
            text = FormatUiString(id, reportFile_);
        } else if (reportStep) {
            id = kTextServiceVisitNoReport;
            text = FormatUiString(id, reportFailure_);
        } else {
            text = LoadUiString(id);
        }
        window_.OnSetStatusText(text);
        context_.prompts.Message(&window_, id, text,
                                 outcome == VisitOutcome::Verified || outcome == VisitOutcome::NothingToDo
                                     ? MessageLook::Information
                                     : MessageLook::Error);
    }
    window_.RefreshCommands();
    // reportFile_ is empty unless this visit wrote a report, since Start cleared it.
    emit visitEnded(static_cast<int>(outcome), QString::fromStdString(reportFile_));
}

}  // namespace quorfw
