#include "cli/CliHost.h"

#include <algorithm>

#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "cli/CliJson.h"
#include "cli/CliTrace.h"
#include "model/RunEstimate.h"

namespace quorfw {

namespace {

constexpr int kBarWidth = 30;

// Log and message texts end with their own line break; the command line adds its own.
std::string WithoutTrailingNewlines(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

}  // namespace

CliHost::CliHost(std::ostream& out, std::ostream& err, Options options, CliRunState* run)
    : out_(out), err_(err), options_(options), run_(run)
{
    if (options_.trace != nullptr) {
        options_.trace->SetTerminal([this](const std::string& line) { TraceLine(line); });
    }
}

CliHost::~CliHost()
{
    if (options_.trace != nullptr) {
        options_.trace->SetTerminal({});
    }
}

void CliHost::TraceLine(const std::string& line)
{
    std::lock_guard lock(mutex_);
    const bool redraw = lineOpen_;
    ClearProgressLine();
    err_ << line << '\n' << std::flush;
    if (redraw) {
        DrawProgress();
    }
}

void CliHost::Trace(const std::string& line)
{
    if (options_.trace != nullptr) {
        options_.trace->FileLine(line);
    }
}

std::string CliHost::ProgressText(std::uint32_t percent) const
{
    std::string text = std::to_string(percent) + "%";
    if (total_ > 0) {
        text += "  " + FormatUiString(kTextStepCounter, done_, total_);
    }
    if (!status_.empty()) {
        text += "  " + status_;
    }
    return text;
}

void CliHost::NoteWhere(std::uint32_t percent)
{
    std::string where = ProgressText(std::min<std::uint32_t>(percent, 100));
    std::lock_guard lock(whereMutex_);
    where_ = std::move(where);
}

std::string CliHost::Where() const
{
    std::lock_guard lock(whereMutex_);
    return where_;
}

void CliHost::Event(std::string_view name, const CliJson& members)
{
    if (options_.json && options_.events) {
        out_ << EventLine(name, members) << '\n' << std::flush;
    }
}

void CliHost::ClearProgressLine()
{
    if (lineOpen_) {
        err_ << '\n';
        lineOpen_ = false;
        lastDrawn_.clear();
    }
}

void CliHost::DrawProgress(bool stepOnly)
{
    if (options_.json || !options_.events || options_.quiet) {
        return;
    }
    // Without a terminal every drawing is a line of its own: a step change alone waits for
    // the status text that follows it.
    if (stepOnly && !options_.terminal) {
        return;
    }
    const std::uint32_t percent = std::min<std::uint32_t>(percent_, 100);
    // A bar only where it is redrawn in place; a pipe or a log file gets plain lines.
    std::string line;
    if (options_.terminal) {
        const int filled = static_cast<int>(percent) * kBarWidth / 100;
        line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
               std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] ";
    }
    line += ProgressText(percent);
    if (line == lastDrawn_) {
        return;
    }
    lastDrawn_ = line;
    if (options_.terminal) {
        err_ << "\r\x1b[K" << line << std::flush;
        lineOpen_ = true;
    } else {
        err_ << line << '\n' << std::flush;
    }
}

void CliHost::Tick(std::uint32_t sessionProgress)
{
    std::lock_guard lock(mutex_);
    if (!timerRunning_) {
        return;
    }
    NoteWhere(sessionProgress);
    // Reported in tens while not on a terminal, so that a log of the run stays short.
    const std::uint32_t shown = options_.terminal ? sessionProgress : sessionProgress / 10 * 10;
    if (shown == percent_) {
        return;
    }
    percent_ = shown;
    Event("progress", {{"percent", sessionProgress}});
    DrawProgress();
}

void CliHost::FinishProgressLine()
{
    std::lock_guard lock(mutex_);
    ClearProgressLine();
}

std::vector<std::string> CliHost::TakeLogLines()
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> lines;
    lines.swap(logLines_);
    return lines;
}

void CliHost::ShowSteps(int done, int total)
{
    std::lock_guard lock(mutex_);
    if (done == done_ && total == total_) {
        return;
    }
    done_ = done;
    total_ = total;
    NoteWhere(percent_);
    Event("steps", {{"done", done}, {"total", total}});
    DrawProgress(true);
}

void CliHost::StartProgressTimer()
{
    std::lock_guard lock(mutex_);
    timerRunning_ = true;
    percent_ = 0;  // a new transfer; the last one's figure is stale
}

void CliHost::StopProgressTimer()
{
    std::lock_guard lock(mutex_);
    timerRunning_ = false;
}

void CliHost::SetProgress(std::uint32_t percent)
{
    std::lock_guard lock(mutex_);
    if (percent == percent_) {
        return;
    }
    percent_ = percent;
    NoteWhere(percent_);
    Event("progress", {{"percent", percent}});
    // The bar follows transfers; the resets around a run's end are not worth a line.
    if (timerRunning_) {
        DrawProgress();
    } else if (options_.directProgress && percent != 0 && (options_.terminal || percent / 10 != drawnTens_)) {
        // Without a terminal a line for every tenth is enough.
        drawnTens_ = percent / 10;
        DrawProgress();
    }
}

void CliHost::SetStatusText(const std::string& text)
{
    std::lock_guard lock(mutex_);
    status_ = WithoutTrailingNewlines(text);
    Trace(status_);
    NoteWhere(percent_);
    Event("status", {{"text", status_}});
    DrawProgress();
}

void CliHost::ShowTimeLeft(double seconds)
{
    if (seconds < 0) {
        return;
    }
    std::lock_guard lock(mutex_);
    Event("timeLeft", {{"seconds", seconds}});
    if (!options_.json && !options_.quiet) {
        ClearProgressLine();
        err_ << FormatUiString(kTextTimeLeft, DurationText(seconds)) << '\n' << std::flush;
        DrawProgress();
    }
}

void CliHost::ShowMessage(std::uint32_t stringId, const std::string& text)
{
    std::lock_guard lock(mutex_);
    const std::string message = WithoutTrailingNewlines(text);
    Trace(message);
    Event("message", {{"id", stringId}, {"text", message}});
    if (!options_.json) {
        ClearProgressLine();
        err_ << message << '\n' << std::flush;
    }
}

bool CliHost::Confirm(std::uint32_t stringId, const std::string& text)
{
    // Naming the verb on the command line is the confirmation unless a question was set;
    // the warning is shown either way.
    ShowMessage(stringId, text);
    if (question_ && options_.json) {
        // The JSON events go to stdout; the person asked reads stderr.
        std::lock_guard lock(mutex_);
        err_ << WithoutTrailingNewlines(text) << '\n' << std::flush;
    }
    return !question_ || question_();
}

void CliHost::Logged(std::uint32_t stringId, const std::string& text)
{
    std::lock_guard lock(mutex_);
    const std::string line = WithoutTrailingNewlines(text);
    logLines_.push_back(line);
    Trace("log: " + line);
    Event("log", {{"id", stringId}, {"text", line}});
}

void CliHost::FileNotWritten(const std::string& reason)
{
    if (run_ != nullptr && !run_->FileNotWritten(reason)) {
        return;
    }
    std::lock_guard lock(mutex_);
    Event("file-not-written", {{"reason", reason}});
    // Told at once, also with --json: stdout may be read by a program that ignores events.
    ClearProgressLine();
    err_ << "quorfwupdate: " << reason << " (the operation goes on)\n" << std::flush;
}

CliHost::Outcome CliHost::LastOutcome()
{
    std::lock_guard lock(mutex_);
    return outcome_;
}

void CliHost::ReportOutcome(std::uint32_t stringId, const std::string& text, int code)
{
    std::lock_guard lock(mutex_);
    outcome_ = {true, stringId, WithoutTrailingNewlines(text), code};
    Event("outcome", {{"id", stringId}, {"text", outcome_.text}, {"code", code}});
}

void CliHost::ScanRead(bool packageFits)
{
    busRead_.store(true);
    if (scanReadHandler_) {
        scanReadHandler_(packageFits);
    }
}

void CliHost::SiteBookNotice(const std::string& text)
{
    std::lock_guard lock(mutex_);
    ClearProgressLine();
    err_ << "quorfwupdate: " << text << '\n' << std::flush;
}

}  // namespace quorfw
