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
