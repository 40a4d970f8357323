/*
 * Writes the verbose stream of a run. Bus steps are formatted into text lines, and each line is
 * stamped with the seconds since the run began. Lines are appended to an optional log file and
 * handed to a terminal callback when -v is on. A mutex guards the descriptor, path and callback,
 * because lines arrive from the worker and the main thread; OpenLog, SetTerminal, Line and
 * FileLine all take it. A failed write closes the file and reports it once to the run state, after
 * which lines reach only the terminal.
 */
#include "cli/CliTrace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/AtomicFileWrite.h"
#include "base/Clock.h"
#include "bus/BusCommandCodes.h"
#include "cli/CliRunState.h"

namespace quorfw {

namespace {

// Names the known command codes for the trace; any other code yields null, and StepText then
// prints only the hex code.
const char* CommandName(std::uint8_t command)
{
    switch (command) {
    case kCmdKeyAnnouncement:
        return "key announcement";
    case kCmdIdentity:
        return "identity";
    case kCmdImageCommit:
        return "image commit";
    case kCmdTransferStart:
        return "transfer start";
    case kCmdTransferBlock:
        return "transfer block";
    case kCmdTransferEnd:
        return "transfer end";
    case kCmdModuleText:
        return "module text";
    case kCmdDataBlockWrite:
        return "data block write";
    case kCmdContinue:
        return "continue";
    case kCmdTemplateWrite:
        return "template write";
    case kCmdTemplateRead:
        return "template read";
    case kCmdDataBlockRead:
        return "data block read";
    case kCmdInformationRead:
        return "information read";
    case kCmdParameterWrite:
        return "parameter write";
    case kCmdRestart:
        return "restart";
    default:
        return nullptr;
    }
}

}  // namespace

CliTrace::CliTrace(Clock& clock, CliRunState& run, bool verbose)
    : clock_(clock), run_(run), verbose_(verbose), startMs_(clock.NowMs())
{
}

CliTrace::~CliTrace()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::string CliTrace::OpenLog(const std::filesystem::path& file)
{
    if (const auto refusal = OutputTargetRefusal(file)) {
        return *refusal;
    }
    // Non-blocking, so that a FIFO put there since the check cannot hold the program up;
    // it is then refused like any file that is not regular.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0) {
        return "cannot open " + file.string() + ": " + std::strerror(errno);
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return file.string() + " is not a regular file";
    }
    (void)::fcntl(fd, F_SETFL, O_APPEND);
    std::lock_guard lock(mutex_);
    fd_ = fd;
    file_ = file;
    // Active reads this flag without the mutex, so it is stored after fd_ and file_ are in place.
    logOpened_.store(true);
    return {};
}

void CliTrace::SetTerminal(std::function<void(const std::string&)> terminal)
{
    std::lock_guard lock(mutex_);
    terminal_ = std::move(terminal);
}

void CliTrace::WriteFile(const std::string& text)
{
    // Called under mutex_. One write per line, so that lines of two threads never mix.
    if (fd_ < 0) {
        return;
    }
    char stamp[32];
    // Seconds since the run started, with millisecond precision, padded to ten columns: 1234 ms
    // elapsed gives "[     1.234] ".
    std::snprintf(stamp, sizeof stamp, "[%10.3f] ", static_cast<double>(clock_.NowMs() - startMs_) / 1000.0);
    const std::string line = stamp + text + '\n';
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t written = ::write(fd_, line.data() + done, line.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // Zero or an error other than EINTR: the log is closed and the run state told once; with
        // fd_ at -1 every later call returns at the top.
        if (written <= 0) {
            const std::string reason = "cannot write " + file_.string() + ": " + std::strerror(errno);
            ::close(fd_);
            fd_ = -1;
            (void)run_.FileNotWritten(reason);
            return;
        }
        done += static_cast<std::size_t>(written);
    }
}

void CliTrace::FileLine(const std::string& text)
{
    std::lock_guard lock(mutex_);
    WriteFile(text);
}

void CliTrace::Line(const std::string& text)
{
    std::function<void(const std::string&)> terminal;
    {
        std::lock_guard lock(mutex_);
        WriteFile(text);
        if (verbose_) {
            // A copy of the callback is taken under the lock, so SetTerminal may replace it
            // meanwhile without racing the call below.
            terminal = terminal_;
        }
    }
    // Outside the lock: the host takes its own, and calls FileLine under it.
    if (terminal) {
        terminal(text);
    }
}

std::string CliTrace::StepText(const BusStep& step)
{
    char head[64];
    std::snprintf(head, sizeof head, "bus: station 0x%08X command 0x%02X", static_cast<unsigned>(step.station),
                  static_cast<unsigned>(step.command));
    std::string text = head;
    // A code that CommandName does not know keeps just the hex form, followed by the kind's text.
    if (const char* name = CommandName(step.command)) {
        text += std::string(" (") + name + ')';
    }
    switch (step.kind) {
    case BusStep::Kind::Answered:
        text += ": answered in wait " + std::to_string(step.wait);
        break;
    case BusStep::Kind::Retry:
        text += ": retry after wait " + std::to_string(step.wait) + " (" + step.reason + ')';
        break;
    case BusStep::Kind::Failed:
        text += ": failed after " + std::to_string(step.wait) + " wait(s): " + step.reason;
        break;
    }
    return text;
}

void CliTrace::OnBusStep(const BusStep& step)
{
    Line(StepText(step));
}

}  // namespace quorfw
