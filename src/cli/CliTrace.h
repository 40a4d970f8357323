#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "bus/BusObserver.h"

namespace quorfw {

class Clock;
class CliRunState;

// The verbose stream of a run: every bus transaction's answer, retry and failure with the
// station and command, and the operation's status and log lines. -v shows it on stderr
// (through the host, which keeps its progress line whole); --log FILE appends it to a file
// whatever stderr shows. Called from the worker thread and the main thread.
class CliTrace final : public BusObserver {
public:
    CliTrace(Clock& clock, CliRunState& run, bool verbose);
    ~CliTrace() override;
    CliTrace(const CliTrace&) = delete;
    CliTrace& operator=(const CliTrace&) = delete;

    // Opens FILE for appending, created 0600; refused for what is not a regular file (a
    // FIFO or device would block or swallow the stream). Empty on success, else why.
    [[nodiscard]] std::string OpenLog(const std::filesystem::path& file);

    // Someone reads the stream: bus steps are worth formatting.
    [[nodiscard]] bool Active() const { return verbose_ || logOpened_.load(); }

    // Where -v lines go while an operation's host exists; without one they go nowhere.
    void SetTerminal(std::function<void(const std::string&)> terminal);

    // One line of the stream: on the terminal with -v, and into the log file.
    void Line(const std::string& text);
    // Only into the log file: what the terminal shows anyway (status, log lines).
    void FileLine(const std::string& text);

    void OnBusStep(const BusStep& step) override;

    // "station 0x00012345 command 0x18 (transfer block): answered in wait 1"
    [[nodiscard]] static std::string StepText(const BusStep& step);

private:
    void WriteFile(const std::string& text);

    Clock& clock_;
    CliRunState& run_;
    const bool verbose_;
    // The stamps count from here, the start of the run.
    const std::uint64_t startMs_;
    std::mutex mutex_;
    int fd_ = -1;
    std::atomic<bool> logOpened_{false};
    std::filesystem::path file_;
    std::function<void(const std::string&)> terminal_;
};

}  // namespace quorfw
