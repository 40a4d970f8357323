#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace quorfw {

// What a run of the command line owes its exit status besides the verb's own result: log,
// report or trace files that could not be written, a stop asked for by a signal, standard
// output that failed. Shared by the verb's threads and the signal watcher.
class CliRunState {
public:
    // --- Files the operations could not write (any thread). ---
    // False when this reason was already told in this run (a scan and its update both fail).
    [[nodiscard]] bool FileNotWritten(const std::string& reason);
    [[nodiscard]] std::vector<std::string> FilesNotWritten() const;

    // --- The cooperative stop. ---
    // While a bus operation can be stopped: how to stop it (the session's state closed) and
    // where it is ("Step 1 of 3  Programming 2005...  31%"), for the lines telling of the
    // stop. Cleared before either goes away.
    void SetStopTarget(std::function<void()> stop, std::function<std::string()> where);
    void ClearStopTarget();
    // From the signal watcher: records the first stop signal and stops the operation. False
    // when no bus operation runs: the signal then ends the program as it would anyway.
    [[nodiscard]] bool RequestStop(int signal);
    // The signal that asked for the stop; 0 when none did.
    [[nodiscard]] int StopSignal() const { return stopSignal_.load(); }
    [[nodiscard]] std::string Where() const;
    // Where the operation was when the stop was asked for.
    [[nodiscard]] std::string StopWhere() const;
    // True once per run: the stop's update-log entry is due.
    [[nodiscard]] bool TakeStopLogEntry();

    // --- A question waiting for its answer (CliQuestion). ---
    // Meanwhile a signal ends the program at once: nothing was written yet, and the read
    // of the answer would not notice a cooperative stop.
    void SetAsking(bool asking) { asking_.store(asking); }
    [[nodiscard]] bool Asking() const { return asking_.load(); }

    // The exit status of the run from the verb's own: a stop by signal 130 (SIGINT) or 143
    // (SIGTERM and SIGHUP alike); else a file not written makes a success or "nothing to
    // do" a failure (1); else a failed standard output makes a success kExitOutputFailed.
    // What decided it is said on err.
    [[nodiscard]] int ExitStatus(int verbStatus, bool outputFailed, std::ostream& err) const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> filesNotWritten_;
    std::function<void()> stop_;
    std::function<std::string()> where_;
    std::atomic<int> stopSignal_{0};
    std::atomic<bool> asking_{false};
    std::string stopWhere_;
    bool stopLogged_ = false;
};

}  // namespace quorfw
