#pragma once

namespace quorfw {

// SIGINT, SIGTERM and SIGHUP turned into bytes on a pipe (the signal number), so that a
// thread or an event loop of the program acts on them outside the handler, which only
// writes the byte. One instance at a time; it restores the earlier handlers when it goes.
class StopSignals {
public:
    // ignoreBrokenPipe: SIGPIPE ignored too, so that writing to a closed pipe is a failed
    // write instead of the end of the process (the command line's output).
    explicit StopSignals(bool ignoreBrokenPipe);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // False when the pipe could not be made or another instance is installed; nothing is
    // changed then.
    [[nodiscard]] bool Installed() const { return readFd_ >= 0; }
    // Readable when a signal has come (for poll or a socket notifier).
    [[nodiscard]] int ReadFd() const { return readFd_; }
    // The next signal that came, without waiting; 0 when none (or after Wake).
    [[nodiscard]] int TakeSignal();
    // Makes the read end readable without a signal (TakeSignal gives 0), to end a watcher.
    void Wake();

    // Ends the process as the signal's default action does (exit status 128 + signal in a
    // shell), for a signal that came when there was nothing to stop.
    [[noreturn]] static void EndBy(int signal);

    // "SIGINT", "SIGTERM", "SIGHUP"; "signal" for any other.
    [[nodiscard]] static const char* Name(int signal);

private:
    int readFd_ = -1;
    int writeFd_ = -1;
    bool ignoredBrokenPipe_ = false;
};

}  // namespace quorfw
