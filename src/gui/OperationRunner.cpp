#include "gui/OperationRunner.h"

#include <QEventLoop>
#include <QTimer>

#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "model/MainCommands.h"
#include "model/PackageList.h"
#include "model/UpdateLog.h"
#include "gui/WindowHost.h"
#include "gui/WindowPrompts.h"

namespace quorfw {

namespace {

constexpr int kWorkerPollMs = 2;

}  // namespace

bool OperationRunner::OperationRunning() const
{
    switch (state_) {
    case State::Idle:
        return false;
    case State::Running:
        return true;
    case State::HandingOver:
    case State::StoppingForHandOver:
    case State::Closing:
    case State::Closed:
        break;
    }
    return model_.Busy();
}

bool OperationRunner::CommandsWait() const
{
    return state_ == State::HandingOver || state_ == State::StoppingForHandOver || state_ == State::Closing;
}

bool OperationRunner::OutcomeShown() const
{
    return state_ != State::StoppingForHandOver && !ClosingOrClosed();
}

void OperationRunner::ShowMessage(std::uint32_t stringId, const std::string& text)
{
    if (OutcomeShown()) {
        prompts_.Message(&window_, stringId, text, LookOf(stringId));
    }
}

bool OperationRunner::Confirm(std::uint32_t stringId, const std::string& text)
{
    // Going on without a safety backup, or into another unit, is a Yes the user must choose.
    if (stringId == kTextSafetyBackupGoOn || stringId == kTextRestoreOtherUnit) {
        return OutcomeShown() && prompts_.AskYesNo(&window_, stringId, text);
    }
    return OutcomeShown() && prompts_.AskOkCancel(&window_, stringId, text);
}

void OperationRunner::ShowOutcome(std::uint32_t stringId, const std::string& line, int code)
{
    if (traits_.outcomeInBox && OutcomeShown()) {
        prompts_.Message(&window_, stringId, line, code == 0 ? MessageLook::Information : MessageLook::Error);
    }
}

bool OperationRunner::StartAfterPrevious(const std::function<MainModel::StartResult()>& start, RunTraits traits)
{
    if (OperationRunning() || !WaitForWorkerServing(MainModel::kPreviousWorkerWait)) {
        return false;
    }
    return Start(start, traits) == MainModel::StartResult::Started;
}

MainModel::StartResult OperationRunner::Start(const std::function<MainModel::StartResult()>& start, RunTraits traits)
{
    const MainModel::StartResult result = start();
    if (result == MainModel::StartResult::Started) {
        state_ = State::Running;
        traits_ = traits;
    } else if (result == MainModel::StartResult::NoConverter) {
        // Not silently nothing: the user learns why nothing happened.
        const std::string text = LoadUiString(kTextNoConverter);
        host_.SetStatusText(text);
        prompts_.Message(&window_, kTextNoConverter, text, LookOf(kTextNoConverter));
    } else if (result == MainModel::StartResult::ConverterNotOpened) {
        const auto [id, text] = ConverterFailureText(model_);
        host_.SetStatusText(text);
        prompts_.Message(&window_, id, text, LookOf(id));
    }
    return result;
}

bool OperationRunner::AgreeToStop(std::uint32_t command)
{
    const std::optional<std::uint32_t> question = StopQuestionBefore(command, model_);
    return !question || prompts_.AskYesNo(&window_, *question, LoadUiString(*question));
}

bool OperationRunner::StartAfterHandOver(const HandOverWaits& waits, std::uint32_t command, bool stopAgreed,
                                         const std::function<MainModel::StartResult()>& start, RunTraits traits)
{
    if (!HandOverFromRunningWorker(waits, command, stopAgreed)) {
        return false;
    }
    const MainModel::StartResult result = Start(start, traits);
    if (result == MainModel::StartResult::PreviousStillRunning) {
        host_.SetStatusText(LoadUiString(kTextOperationNotStopped));
    }
    return result == MainModel::StartResult::Started;
}

bool OperationRunner::HandOverFromRunningWorker(const HandOverWaits& waits, std::uint32_t command, bool stopAgreed)
{
    if (model_.WaitForOperation(std::chrono::milliseconds{0})) {
        return true;
    }
    state_ = State::HandingOver;
    bool ended = waits.grace.count() > 0 && WaitForWorkerServing(waits.grace);
    // An update may have begun to program during the wait: it is not stopped without a yes.
    if (!ended && !ClosingOrClosed() && !stopAgreed && !AgreeToStop(command)) {
        state_ = model_.Busy() ? State::Running : State::Idle;
        return false;
    }
    if (!ended && !ClosingOrClosed()) {
        // Told to stop, every wait of the worker ends and it ends its run. Its session is
        // never taken from under it: one that still runs after the bounded wait keeps it.
        state_ = State::StoppingForHandOver;
        model_.RequestStop();
        ended = WaitForWorkerServing(waits.stop);
    }
    // A close while waiting has stopped the worker and decided the state.
    if (ClosingOrClosed()) {
        return false;
    }
    if (ended) {
        state_ = State::Idle;
        return true;
    }
    // It runs on as long as its session exists: until just before it reports its end.
    state_ = model_.Busy() ? State::Running : State::Idle;
    host_.SetStatusText(LoadUiString(kTextOperationNotStopped));
    return false;
}

bool OperationRunner::OperationEnded()
{
    if (state_ == State::Running) {
        state_ = State::Idle;
    }
    const bool held = traits_.holdsSelectors;
    traits_.holdsSelectors = false;
    return held;
}

bool OperationRunner::WaitForWorkerServing(std::chrono::milliseconds timeout)
{
    if (model_.WaitForOperation(std::chrono::milliseconds{0})) {
        return true;
    }
    QEventLoop loop;
    QTimer poll;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (model_.WaitForOperation(std::chrono::milliseconds{0}) || std::chrono::steady_clock::now() >= deadline) {
            loop.quit();
        }
    });
    poll.start(kWorkerPollMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return model_.WaitForOperation(std::chrono::milliseconds{0});
}

void OperationRunner::Close(bool logFirst, const std::function<void()>& afterStop)
{
    if (logFirst) {
        LogProgramClosed();
    }
    state_ = State::Closing;
    StopWorker();
    afterStop();
    if (!logFirst) {
        LogProgramClosed();
    }
    state_ = State::Closed;
}

void OperationRunner::LogProgramClosed()
{
    (void)UpdateLog(model_.packageFolder, model_.clock()).AppendUpdateLog(LoadUiString(kTextProgramClosed));
}

void OperationRunner::StopWorker()
{
    if (!model_.WaitForOperation(std::chrono::milliseconds{0})) {
        // The session's state closed ends every wait of the worker; it then ends its run.
        model_.RequestStop();
        if (!WaitForWorkerServing(kStopWait)) {
            host_.Detach();
        }
    }
}

}  // namespace quorfw
