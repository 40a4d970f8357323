#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "model/UpdateHost.h"
#include "cli/CliJson.h"
#include "cli/CliRunState.h"

namespace quorfw {

class CliTrace;

// The command line's host: the worker's reports become a progress line on stderr (text)
// or newline-delimited JSON events on stdout (--json with `events`). Called from the
// worker thread and, for the progress ticks, from the main thread; one lock keeps the
// output lines whole.
class CliHost final : public UpdateHost {
public:
    struct Options {
        bool json = false;
        // Print events while the operation runs (update); otherwise stay quiet (scan).
        bool events = false;
        // stderr is a terminal: redraw one progress line instead of printing lines.
        bool terminal = false;
        // The operation sets its progress itself rather than through the progress timer
        // (backup, restore): the bar follows SetProgress.
        bool directProgress = false;
        // -q: no progress, status or time-left lines; the result and errors only.
        bool quiet = false;
        // The verbose stream (-v, --log): told the status and log lines, and shown here.
        CliTrace* trace = nullptr;
    };

    // run: where files that could not be written are counted (may be null).
    CliHost(std::ostream& out, std::ostream& err, Options options, CliRunState* run = nullptr);
    ~CliHost() override;
    CliHost(const CliHost&) = delete;
    CliHost& operator=(const CliHost&) = delete;

    // A line of the verbose stream on stderr, above the progress line.
    void TraceLine(const std::string& line);

    // The main thread's tick: shows the session's progress while the progress timer runs.
    void Tick(std::uint32_t sessionProgress);
    // Ends a progress line that is still being redrawn.
    void FinishProgressLine();

    // Where the operation is, as the progress line shows it ("Step 1 of 3  Programming
    // 2005...  31%"). Never waits for the output: a blocked stdout must not hold up the line
    // a signal asks for.
    [[nodiscard]] std::string Where() const;

    // The log entries written since the last call, in order.
    [[nodiscard]] std::vector<std::string> TakeLogLines();

    // How the last operation that reports its outcome ended.
    struct Outcome {
        bool reported = false;
        std::uint32_t stringId = 0;
        std::string text;
        int code = 0;
    };
    [[nodiscard]] Outcome LastOutcome();

    // Who answers an operation's question once its text was shown (called on the worker's
    // thread); without one, naming the verb was the confirmation.
    void SetQuestion(std::function<bool()> question) { question_ = std::move(question); }

    // Called on the worker's thread once a scan has read the bus, before its closing wait
    // (the scan verb prints the installation then).
    void SetScanReadHandler(std::function<void(bool packageFits)> handler) { scanReadHandler_ = std::move(handler); }
    // The last scan read the bus to the end; false until then or when it failed on the way.
    [[nodiscard]] bool BusRead() const { return busRead_.load(); }
    void ScanRead(bool packageFits) override;

    // Said on stderr, in either output form: it is about the program, not the operation.
    void SiteBookNotice(const std::string& text) override;

    void ResetDisplay() override { busRead_.store(false); }
    void ShowRow(int, const RowIdentity&, bool) override {}
    void SetAvailableVersion(int, const std::string&) override {}
    void SetUpdateStateText(int, const std::string&) override {}
    void ShowAvailabilityCells(int, bool) override {}
    void SetRestartCheck(int, RestartCheck) override {}
    void SetPackageSelector(const std::vector<SelectorEntry>&) override {}
    void SelectPackage(int) override {}
    void SetPackageDescription(const std::string&) override {}
    void EnableInfoButton(bool) override {}
    void EnableSelectors(bool) override {}

    void ShowSteps(int done, int total) override;
    void StartProgressTimer() override;
    void StopProgressTimer() override;
    void SetProgress(std::uint32_t percent) override;
    void SetStatusText(const std::string& text) override;
    void ShowTimeLeft(double seconds) override;
    void ShowMessage(std::uint32_t stringId, const std::string& text) override;
    [[nodiscard]] bool Confirm(std::uint32_t stringId, const std::string& text) override;
    void Logged(std::uint32_t stringId, const std::string& text) override;
    void FileNotWritten(const std::string& reason) override;
    void ReportOutcome(std::uint32_t stringId, const std::string& text, int code) override;
    void OperationEnded(bool) override {}

private:
    void DrawProgress(bool stepOnly = false);
    [[nodiscard]] std::string ProgressText(std::uint32_t percent) const;
    void NoteWhere(std::uint32_t percent);
    void ClearProgressLine();
    void Event(std::string_view name, const CliJson& members);
    // Into the log file of the verbose stream (the terminal shows it its own way).
    void Trace(const std::string& line);

    std::ostream& out_;
    std::ostream& err_;
    Options options_;
    CliRunState* run_;
    std::mutex mutex_;
    // Where(), under a lock of its own that is never held while writing.
    mutable std::mutex whereMutex_;
    std::string where_;
    bool timerRunning_ = false;
    bool lineOpen_ = false;
    std::uint32_t percent_ = 0;
    std::uint32_t drawnTens_ = 0;
    int done_ = 0;
    int total_ = 0;
    std::string status_;
    std::string lastDrawn_;
    std::vector<std::string> logLines_;
    Outcome outcome_;
    std::function<bool()> question_;
    std::function<void(bool)> scanReadHandler_;
    std::atomic<bool> busRead_{false};
};

}  // namespace quorfw
