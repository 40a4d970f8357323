#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "base/StopSignals.h"
#include "cli/CliRunState.h"

namespace quorfw {

// The command line's answer to SIGINT, SIGTERM and SIGHUP, on a thread of its own (the
// handlers only put the signal on a pipe). During a bus operation a signal asks it to stop
// the cooperative way, as the window's close does: the transfer ends at the next block,
// the converter is closed, the exit status is 130 or 143 (CliRunState). A second SIGINT
// within 3 s ends the program at once, after one line saying what may be left
// half-programmed. With no bus operation running a signal ends the program as usual; while
// a question before writing waits for its answer it ends the program at once with 130 or
// 143, nothing written.
// SIGPIPE is ignored while the watch is installed: a closed output is a failed write.
class CliSignalWatch {
public:
    static constexpr std::chrono::seconds kSecondInterruptWindow{3};

    // terminal: stderr is a terminal, where a progress line may be open.
    CliSignalWatch(CliRunState& run, bool terminal);
    ~CliSignalWatch();
    CliSignalWatch(const CliSignalWatch&) = delete;
    CliSignalWatch& operator=(const CliSignalWatch&) = delete;

private:
    void Watch();
    void OnSignal(int signal);
    [[noreturn]] void EndAtOnce();
    void Say(const std::string& line) const;

    CliRunState& run_;
    bool terminal_;
    StopSignals signals_{true};
    std::atomic<bool> ending_{false};
    std::optional<std::chrono::steady_clock::time_point> lastInterrupt_;
    std::thread thread_;
};

}  // namespace quorfw
