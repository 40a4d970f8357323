/*
 * Implements the run state behind one mutex. It holds a list of failed file writes with no
 * duplicates, and the stop target that a running bus operation installs. It also keeps the first
 * stop signal with where the run stood then, and a once-only flag for the stop's log entry.
 * ExitStatus folds these into the verb's own status. A signal wins over failed writes, and failed
 * writes win over a failed standard output.
 */
#include "cli/CliRunState.h"

#include <signal.h>

#include <algorithm>

#include "cli/CliContext.h"

namespace quorfw {

bool CliRunState::FileNotWritten(const std::string& reason)
{
    std::lock_guard lock(mutex_);
    // A linear search keeps the list free of duplicates, so a reason reported by both a scan and
    // its update is listed once.
    if (std::find(filesNotWritten_.begin(), filesNotWritten_.end(), reason) != filesNotWritten_.end()) {
        return false;
    }
    filesNotWritten_.push_back(reason);
    return true;
}

std::vector<std::string> CliRunState::FilesNotWritten() const
{
    std::lock_guard lock(mutex_);
    // Returns a copy, so callers can iterate over it without holding the lock.
    return filesNotWritten_;
}

void CliRunState::SetStopTarget(std::function<void()> stop, std::function<std::string()> where)
{
    std::lock_guard lock(mutex_);
    stop_ = std::move(stop);
    where_ = std::move(where);
}

void CliRunState::ClearStopTarget()
{
    std::lock_guard lock(mutex_);
    stop_ = nullptr;
    where_ = nullptr;
}

bool CliRunState::RequestStop(int signal)
{
    std::lock_guard lock(mutex_);
    // Without a stop target there is nothing to stop cooperatively, and the caller lets the signal
    // end the program.
    if (!stop_) {
        return false;
    }
    // Recorded before the stop, so that an operation starting meanwhile sees it (CliOperation).
    int none = 0;
    // The exchange succeeds only from 0, so only the first signal and the position at that moment
    // are kept. A later signal still calls stop_ again.
    if (stopSignal_.compare_exchange_strong(none, signal) && where_) {
        stopWhere_ = where_();
    }
    // stop_ and where_ run while mutex_ is held, so neither may call back into a locking member of
    // this object.
    stop_();
    return true;
}

std::string CliRunState::Where() const
{
    std::lock_guard lock(mutex_);
    return where_ ? where_() : std::string();
}

std::string CliRunState::StopWhere() const
{
    std::lock_guard lock(mutex_);
    return stopWhere_;
}

bool CliRunState::TakeStopLogEntry()
{
    std::lock_guard lock(mutex_);
    // The first call returns true and every later call returns false.
    const bool due = !stopLogged_;
    stopLogged_ = true;
    return due;
}

int CliRunState::ExitStatus(int verbStatus, bool outputFailed, std::ostream& err) const
{
    // A stop signal decides the status alone: failed writes and a failed output are then neither
    // counted nor printed.
    if (const int signal = StopSignal(); signal != 0) {
        // 143 for a hang-up too: both ask the program to end, neither is the user's Ctrl-C.
        return signal == SIGINT ? kExitInterrupted : kExitTerminated;
    }
    int status = verbStatus;
    const std::vector<std::string> files = FilesNotWritten();
    // Only a success or a "nothing to do" is overturned. For example, kExitUsage with two failed
    // writes stays kExitUsage and prints nothing.
    if (!files.empty() && (status == kExitOk || status == kExitNothingToDo)) {
        err << "quorfwupdate: exit status " << kExitFailed << ": " << files.size()
            << " log or report write(s) failed (the operation itself is not undone):\n";
        for (const std::string& reason : files) {
            err << "  " << reason << '\n';
        }
        status = kExitFailed;
    }
    if (outputFailed) {
        err << "quorfwupdate: standard output could not be written; the output ended there, the operation ran to "
               "its end\n";
        // A status already turned into kExitFailed above is kept; the output message is printed
        // either way.
        if (status == kExitOk || status == kExitNothingToDo) {
            status = kExitOutputFailed;
        }
    }
    return status;
}

}  // namespace quorfw
