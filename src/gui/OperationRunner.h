#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "model/MainModel.h"

class QWidget;

namespace quorfw {

class WindowHost;
class WindowPrompts;

// How long backup, restore and export wait for an operation that still runs: first for it
// to end by itself, then, once told to stop, for it to end. A worker that has not ended even
// then keeps its session: the command starts nothing and the status bar says so.
struct HandOverWaits {
    std::chrono::milliseconds grace{MainModel::kPreviousWorkerWait};
    std::chrono::milliseconds stop{10000};
};

// What the window does about a run besides its life; fixed at its start. Kept beside the
// state, not in it: it says which operation runs, not how far its life has come.
struct RunTraits {
    // The outcome is also shown in a message box (device firmware).
    bool outcomeInBox = false;
    // The worker leaves the selectors as they are (backup, restore, export, Wiegand, device
    // firmware): the window disabled them at the start and enables them at the end.
    bool holdsSelectors = false;
};

// The life of the operations the window starts: start, hand-over from a running one, stop,
// waiting for a worker while serving its calls, and close; and what of a run's messages
// reaches the user, which depends on that life. Every wait serves the worker's host calls
// on the window's thread, so the two never wait on each other; user input stays queued
// meanwhile.
class OperationRunner final {
public:
    enum class State {
        Idle,                 // nothing the window started runs
        Running,              // started; its worker has not reported its end
        HandingOver,          // a command waits for the running worker to end, to take the bus
        StoppingForHandOver,  // ... and has told it to stop: its outcome is not shown
        Closing,              // the user chose to close: the worker is stopped, its outcome not shown
        Closed,               // a close is accepted at once
    };

    // How long a stop waits for the worker before the window gives up on it.
    static constexpr std::chrono::milliseconds kStopWait{100000};

    OperationRunner(MainModel& model, WindowHost& host, WindowPrompts& prompts, QWidget& window)
        : model_(model), host_(host), prompts_(prompts), window_(window)
    {
    }

    [[nodiscard]] State state() const { return state_; }
    // An operation runs: from its start until its worker has reported its end. While the
    // window waits for a worker or closes, one runs as long as its session exists (the worker
    // drops it just before it reports its end).
    [[nodiscard]] bool OperationRunning() const;
    // While the window waits for a worker, a command (or a timer's) waits its turn.
    [[nodiscard]] bool CommandsWait() const;
    // --- The worker's messages, on the window's thread. A run that is being stopped to be
    // replaced, or because the window closes, puts nothing in front of the user: a question
    // is answered no. ---
    void ShowMessage(std::uint32_t stringId, const std::string& text);
    [[nodiscard]] bool Confirm(std::uint32_t stringId, const std::string& text);
    // The outcome line, in a message box for the runs that want one.
    void ShowOutcome(std::uint32_t stringId, const std::string& line, int code);

    // Scan, update, Wiegand and device firmware: waits for a worker that is still ending,
    // then starts; true when it runs. Without a converter to open, the status bar and a
    // message say so (every start).
    bool StartAfterPrevious(const std::function<MainModel::StartResult()>& start, RunTraits traits);
    // Backup, restore and export (`command`): whether the user agrees to stop the running
    // operation for it. Only an update that programs needs a yes (StopQuestionBefore); the
    // question is asked then, default No. True when the command may go ahead.
    [[nodiscard]] bool AgreeToStop(std::uint32_t command);
    // ... then: waits for a running worker, tells it to stop if it does not end in time, and
    // waits again; then starts. An update that has begun to program while it waited is
    // stopped only after a yes (`stopAgreed`: the user has given it already). The running
    // worker still reads the model, so nothing is stored for the new run before it has
    // ended. A worker that does not end is reported in the status bar; true when the new run
    // runs.
    bool StartAfterHandOver(const HandOverWaits& waits, std::uint32_t command, bool stopAgreed,
                            const std::function<MainModel::StartResult()>& start, RunTraits traits);
    // The worker has reported its end; true when the window holds the selectors for it.
    bool OperationEnded();

    // Waits for a worker that has been told to stop or is ending; true when it has ended.
    bool WaitForWorkerServing(std::chrono::milliseconds timeout);
    // The cooperative stop with its bounded wait; a worker that does not end is cut off from
    // the window (the host answers its calls no more).
    void StopWorker();
    // Exit and a confirmed close: the stop, the closing entry of the update log (exit writes
    // it before the stop), and what the window stops once the worker has (afterStop). From
    // here on a close is accepted at once.
    void Close(bool logFirst, const std::function<void()>& afterStop);
    // The window ends without having run (its toolbar could not be made).
    void SetClosed() { state_ = State::Closed; }

private:
    [[nodiscard]] bool HandOverFromRunningWorker(const HandOverWaits& waits, std::uint32_t command, bool stopAgreed);
    MainModel::StartResult Start(const std::function<MainModel::StartResult()>& start, RunTraits traits);
    void LogProgramClosed();
    [[nodiscard]] bool ClosingOrClosed() const { return state_ == State::Closing || state_ == State::Closed; }
    [[nodiscard]] bool OutcomeShown() const;

    MainModel& model_;
    WindowHost& host_;
    WindowPrompts& prompts_;
    QWidget& window_;
    State state_ = State::Idle;
    RunTraits traits_;
};

}  // namespace quorfw
