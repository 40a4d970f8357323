#pragma once

// Programs of the build run as child processes: to their end (RunProgram), or quorfw-sim
// alongside the test (SimProcess), for the tests that reach the simulator through a real
// serial tty and so run in real time.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace quorfw::test {

struct ProcessResult {
    // The exit status, 128 + the signal for a killed program, -1 when it did not start.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs words[0] with these arguments and this environment only, waits for its end and reads
// what it wrote; its stdout and stderr go through out.txt and err.txt in `scratch`.
ProcessResult RunProgram(std::vector<std::string> words, std::vector<std::string> environment,
                         const std::filesystem::path& scratch);

// Runs words[0] as a person at a terminal would: its stdin and stderr are a pseudo-terminal
// that is its controlling terminal, its stdout goes through out.txt in `scratch`. Once
// `prompt` has appeared on the terminal, `typed` is typed (a "\x03" there is a Ctrl-C). `err`
// holds what the terminal showed. Killed after `limit` (exit code -1 then).
ProcessResult RunAtTerminal(std::vector<std::string> words, std::vector<std::string> environment,
                            const std::filesystem::path& scratch, const std::string& prompt, const std::string& typed,
                            std::chrono::milliseconds limit);

// A program of the build running beside the test, for the tests that act on it while it runs
// (signals, a closed output). Its stdout is a pipe the test reads line by line; its stderr
// goes through err.txt in `scratch`. The signals the product handles start at their
// defaults in it, whatever the test runner set.
class RunningProgram {
public:
    RunningProgram(std::vector<std::string> words, std::vector<std::string> environment,
                   const std::filesystem::path& scratch);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    [[nodiscard]] bool Started() const { return pid_ > 0; }
    // Reads stdout until a line containing `text` has come (true) or the limit has passed or
    // the output ended (false). Each line is looked at once: a second call waits for a later
    // line. Everything read is kept in Output().
    [[nodiscard]] bool WaitForLine(const std::string& text, std::chrono::milliseconds limit);
    [[nodiscard]] const std::string& Output() const { return out_; }
    // Closes the test's end of stdout: the program's next write finds a closed pipe.
    void CloseOutput();
    void Signal(int signal);
    // Waits for the end (reading the rest of stdout unless it was closed): the exit status as
    // RunProgram gives it, -1 when it did not end within the limit (it is killed then).
    [[nodiscard]] ProcessResult Wait(std::chrono::milliseconds limit);

private:
    void ReadAvailable(int waitMs);

    pid_t pid_ = -1;
    int output_ = -1;
    std::filesystem::path errFile_;
    std::string out_;
    std::size_t checked_ = 0;
};

// quorfw-sim of the build as a child process; its first output line is the terminal path.
class SimProcess {
public:
    explicit SimProcess(const std::vector<std::string>& args);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Empty when the simulator did not start or named no terminal within 10 s.
    [[nodiscard]] const std::string& Path() const { return path_; }

    // SIGTERM, then the exit status (-1 when it did not end by itself within 5 s).
    int Stop();

private:
    std::string ReadFirstLine(std::chrono::milliseconds limit);

    pid_t pid_ = -1;
    int output_ = -1;
    std::string path_;
};

}  // namespace quorfw::test
