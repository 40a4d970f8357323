/*
 * Turns stop signals into cooperative stops on a thread of its own. The constructor starts that
 * thread only when the signal handling was installed. The thread polls the descriptor signals_
 * exposes and passes each pending signal to OnSignal, and the destructor sets ending_ and wakes
 * the poll before joining. OnSignal ends the process at once while a question waits, or on a quick
 * second SIGINT during a stop. Otherwise it asks CliRunState to stop the operation, and ends by
 * the signal when nothing can be stopped.
 */
#include "cli/CliSignalWatch.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "cli/CliContext.h"

namespace quorfw {

CliSignalWatch::CliSignalWatch(CliRunState& run, bool terminal) : run_(run), terminal_(terminal)
{
    if (signals_.Installed()) {
        thread_ = std::thread([this] { Watch(); });
    }
}

CliSignalWatch::~CliSignalWatch()
{
    if (thread_.joinable()) {
        // ending_ is set before the wake-up, so the loop sees it once poll returns and leaves
        // after handling any pending signals.
        ending_.store(true);
        signals_.Wake();
        thread_.join();
    }
}

void CliSignalWatch::Watch()
{
    pollfd readable{signals_.ReadFd(), POLLIN, 0};
    while (!ending_.load()) {
        // poll waits with no timeout. EINTR just loops again; any other error ends the thread, and
        // signals are no longer handled here.
        if (::poll(&readable, 1, -1) < 0 && errno != EINTR) {
            return;
        }
        // Handles every pending signal before polling again; TakeSignal returns 0 once none is
        // left.
        while (const int signal = signals_.TakeSignal()) {
            OnSignal(signal);
        }
    }
}

void CliSignalWatch::OnSignal(int signal)
{
    if (run_.Asking()) {
        // At a question nothing was written yet: end now rather than wait for an answer.
        Say(std::string("\nquorfwupdate: ") + StopSignals::Name(signal) + ": not confirmed; nothing was written\n");
        ::_exit(signal == SIGINT ? kExitInterrupted : kExitTerminated);
    }
    const auto now = std::chrono::steady_clock::now();
    if (signal == SIGINT) {
        // A second SIGINT ends the program only while a stop is under way and within
        // kSecondInterruptWindow of the last one. For example, two Ctrl-C one second apart during
        // a stop end the program at once.
        if (lastInterrupt_ && now - *lastInterrupt_ <= kSecondInterruptWindow && run_.StopSignal() != 0) {
            EndAtOnce();
        }
        // Every SIGINT renews the time, including the first one, which starts the stop.
        lastInterrupt_ = now;
    }
    if (run_.StopSignal() != 0) {
        return;  // already stopping; only a quick second Ctrl-C cuts that short
    }
    if (!run_.RequestStop(signal)) {
        // When there is no stop target, EndBy takes over; the stopping line below is said only if
        // EndBy returns.
        StopSignals::EndBy(signal);
    }
    Say(std::string("quorfwupdate: ") + StopSignals::Name(signal) +
        ": stopping; the operation ends at its next block or step and the converter is closed" +
        (signal == SIGINT ? " (Ctrl-C again within 3 s ends at once)" : "") + '\n');
}

void CliSignalWatch::EndAtOnce()
{
    const std::string where = run_.Where();
    Say("quorfwupdate: ended at once by a second SIGINT" + (where.empty() ? std::string() : " at: " + where) +
        ". A station that was being programmed may be left half-programmed: scan and update again.\n");
    ::_exit(kExitInterrupted);
}

void CliSignalWatch::Say(const std::string& line) const
{
    // One write, not the stream: a progress line may be half written on another thread.
    const std::string text = (terminal_ ? "\r\x1b[K" : "") + line;
    (void)!::write(STDERR_FILENO, text.data(), text.size());
}

}  // namespace quorfw
