/*
 * Runs other programs from tests in four ways. RunProgram runs one to its end, with stdout and
 * stderr going to files in a scratch folder. RunAtTerminal runs one on a pseudo-terminal, types an
 * answer once a prompt appears and kills it after a time limit. RunningProgram keeps a program
 * running with stdout on a pipe, so a test can wait for lines, send signals and then Wait.
 * SimProcess starts the built quorfw-sim and keeps its first output line. Exit codes of signalled
 * children are given as 128 plus the signal number.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>

#include "tests/support/BuiltTexts.h"

extern char** environ;

namespace quorfw::test {
namespace {

std::string ReadAll(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The pointers point into the strings' own buffers, so words must outlive them and stay unchanged;
// the trailing null ends argv or envp.
std::vector<char*> Pointers(std::vector<std::string>& words)
{
    std::vector<char*> pointers;
    for (std::string& word : words) {
        pointers.push_back(word.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

ProcessResult RunProgram(std::vector<std::string> words, std::vector<std::string> environment,
                         const std::filesystem::path& scratch)
{
    auto argv = Pointers(words);
    auto envp = Pointers(environment);
    const auto outFile = scratch / "out.txt";
    const auto errFile = scratch / "err.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ProcessResult result;
    pid_t child = 0;
    // posix_spawn does not search PATH, so words[0] must be a path to the program.
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        result.err = "cannot start " + words[0];
        return result;
    }
    int status = 0;
    // waitpid is retried when a signal interrupts it; otherwise the status would be read before
    // the child ended.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by SIGKILL (9), for example, reports 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadAll(outFile);
    result.err = ReadAll(errFile);
    return result;
}

ProcessResult RunAtTerminal(std::vector<std::string> words, std::vector<std::string> environment,
                            const std::filesystem::path& scratch, const std::string& prompt, const std::string& typed,
                            std::chrono::milliseconds limit)
{
    ProcessResult result;
    // O_NOCTTY keeps the pty from becoming the test runner's controlling terminal.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname(master) == nullptr) {
        result.err = "no pseudo-terminal";
        if (master >= 0) {
            ::close(master);
        }
        return result;
    }
    // ptsname returns a static buffer, so its text is copied before the fork.
    const std::string slavePath = ::ptsname(master);
    const auto outFile = scratch / "out.txt";
    auto argv = Pointers(words);
    auto envp = Pointers(environment);
    const pid_t child = ::fork();
    if (child == 0) {
        // A session of its own whose controlling terminal is the pty, so that a typed Ctrl-C
        // reaches it as SIGINT; signals at their defaults whatever the runner set.
        ::setsid();
        const int slave = ::open(slavePath.c_str(), O_RDWR);
        // The child's stdin and stderr go to the pty, but stdout goes to a file, so the prompt
        // must be written to stderr to be seen; result.err collects everything read from the pty.
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Exit code 126 marks a failed terminal setup in the child, and 127 marks a failed execve.
        if (slave < 0 || out < 0 || ::ioctl(slave, TIOCSCTTY, 0) != 0) {
            ::_exit(126);
        }
        ::dup2(slave, STDIN_FILENO);
        ::dup2(slave, STDERR_FILENO);
        ::dup2(out, STDOUT_FILENO);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
            ::signal(signal, SIG_DFL);
        }
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    if (child < 0) {
        ::close(master);
        result.err = "cannot start " + words[0];
        return result;
    }
    // The limit covers the whole run, including the wait for the prompt.
    const auto end = std::chrono::steady_clock::now() + limit;
    bool answered = false;
    int status = 0;
    bool ended = false;
    while (!ended) {
        // On timeout the child is killed and reaped, and exitCode is left unset.
        if (std::chrono::steady_clock::now() >= end) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            ::close(master);
            result.err += "\n[killed after the limit]";
            return result;
        }
        pollfd pfd{master, POLLIN, 0};
        // Polling waits at most 50 ms, so the limit and the child's end are checked at least that
        // often.
        if (::poll(&pfd, 1, 50) > 0) {
            char buffer[4096];
            const ssize_t got = ::read(master, buffer, sizeof buffer);
            if (got > 0) {
                result.err.append(buffer, static_cast<std::size_t>(got));
            }
        }
        // The whole text so far is searched, so a prompt split over two reads is still found. The
        // answer is typed once only.
        if (!answered && result.err.find(prompt) != std::string::npos) {
            answered = true;
            (void)!::write(master, typed.data(), typed.size());
        }
        // WNOHANG lets the loop keep reading the pty while the child runs.
        ended = ::waitpid(child, &status, WNOHANG) == child;
    }
    // What the program wrote last.
    for (pollfd pfd{master, POLLIN, 0}; ::poll(&pfd, 1, 0) > 0;) {
        char buffer[4096];
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        // A result of zero or less ends the loop, which covers both the end of data and a read
        // error once the child's side is closed.
        if (got <= 0) {
            break;
        }
        result.err.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(master);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadAll(outFile);
    return result;
}

// stdout goes to a pipe rather than a file, so a test can read lines while the program runs.
RunningProgram::RunningProgram(std::vector<std::string> words, std::vector<std::string> environment,
                               const std::filesystem::path& scratch)
    : errFile_(scratch / "err.txt")
{
    auto argv = Pointers(words);
    auto envp = Pointers(environment);
    int out[2];
    // O_CLOEXEC keeps both pipe ends out of the child after exec; the dup2 onto stdout gives a
    // descriptor without that flag.
    if (::pipe2(out, O_CLOEXEC) != 0) {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // A runner started in the background ignores SIGINT, and may ignore SIGPIPE; both would
    // be inherited.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        sigaddset(&defaults, signal);
    }
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    // When the spawn fails, output_ is still set; it reaches end of file at once because the only
    // write end is closed below.
    if (posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) {
        pid_ = -1;
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    output_ = out[0];
}

// A program still running is killed with SIGKILL, with no chance to end on its own.
RunningProgram::~RunningProgram()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    CloseOutput();
}

// Each call does at most one read of up to 4096 bytes. A read error neither appends nor closes.
void RunningProgram::ReadAvailable(int waitMs)
{
    if (output_ < 0) {
        return;
    }
    pollfd pfd{output_, POLLIN, 0};
    if (::poll(&pfd, 1, waitMs) <= 0) {
        return;
    }
    char buffer[4096];
    const ssize_t got = ::read(output_, buffer, sizeof buffer);
    if (got > 0) {
        out_.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0) {
        CloseOutput();  // the program closed it or ended
    }
}

// checked_ persists across calls, so each complete line is matched only once. For example, with
// out_ "ready\nda" the line "ready" is checked and "da" waits for its newline. Two waits for the
// same text therefore need two lines.
bool RunningProgram::WaitForLine(const std::string& text, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (true) {
        // Whole lines only, each looked at once: a line being written may still grow.
        for (std::size_t lineEnd; (lineEnd = out_.find('\n', checked_)) != std::string::npos;) {
            const bool found = out_.substr(checked_, lineEnd - checked_).find(text) != std::string::npos;
            checked_ = lineEnd + 1;
            if (found) {
                return true;
            }
        }
        // A last line with no newline is never checked, even after the output closes.
        if (output_ < 0 || std::chrono::steady_clock::now() >= end) {
            return false;
        }
        ReadAvailable(50);
    }
}

void RunningProgram::CloseOutput()
{
    if (output_ >= 0) {
        ::close(output_);
        output_ = -1;
    }
}

void RunningProgram::Signal(int signal)
{
    if (pid_ > 0) {
        ::kill(pid_, signal);
    }
}

// Output is read while waiting, so a child that fills the pipe does not block. If the limit
// passes, pid_ stays set, exitCode stays unset, and the destructor kills the child.
ProcessResult RunningProgram::Wait(std::chrono::milliseconds limit)
{
    ProcessResult result;
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    pid_t ended = 0;
    while (pid_ > 0 && (ended = ::waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end) {
        if (output_ >= 0) {
            ReadAvailable(20);
        } else {
            ::usleep(20'000);
        }
    }
    if (ended == pid_) {
        pid_ = -1;
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // After the child exits, the pipe is drained until end of file.
        while (output_ >= 0) {
            ReadAvailable(100);
        }
    }
    result.out = out_;
    result.err = ReadAll(errFile_);
    return result;
}

// With no build folder, or no pipe, the simulator is not started. It inherits the runner's
// environment.
SimProcess::SimProcess(const std::vector<std::string>& args)
{
    const auto build = BuildFolder();
    if (!build) {
        return;
    }
    const std::string program = (*build / "sim/tools/quorfw-sim").string();
    int out[2];
    if (::pipe(out) != 0) {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // The plain pipe has no O_CLOEXEC, so the child is told to close the read end itself.
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    output_ = out[0];
    if (pid_ > 0) {
        // path_ becomes the first line the simulator prints within 10 s, or stays empty if none
        // arrives.
        path_ = ReadFirstLine(std::chrono::seconds(10));
    }
}

SimProcess::~SimProcess()
{
    (void)Stop();
    if (output_ >= 0) {
        ::close(output_);
    }
}

// The process gets SIGTERM, then up to 500 polls 10 ms apart (5 s), then SIGKILL. The exit status
// is returned only for a normal exit; otherwise -1, as when nothing is running.
int SimProcess::Stop()
{
    if (pid_ <= 0) {
        return -1;
    }
    ::kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 500; ++i) {
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        ::usleep(10'000);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return -1;
}

// One byte is read at a time, so nothing after the newline is taken from the pipe. On end of file,
// an error or timeout the partial line is dropped and an empty string returned.
std::string SimProcess::ReadFirstLine(std::chrono::milliseconds limit)
{
    std::string line;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        pollfd pfd{output_, POLLIN, 0};
        if (::poll(&pfd, 1, 100) <= 0) {
            continue;
        }
        char c = 0;
        if (::read(output_, &c, 1) != 1) {
            break;
        }
        if (c == '\n') {
            return line;
        }
        line += c;
    }
    return {};
}

}  // namespace quorfw::test
