#include "base/StopSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace quorfw {

namespace {

constexpr std::array<int, 3> kStopSignals = {SIGINT, SIGTERM, SIGHUP};

// The write end for the handler; -1 while no instance is installed.
std::atomic<int> handlerFd{-1};
std::array<struct sigaction, kStopSignals.size()> previous{};
struct sigaction previousPipe {};

// Only async-signal-safe calls: write on a non-blocking pipe (a full pipe drops the byte;
// enough signals wait there already), errno kept for the interrupted code.
void OnStopSignal(int signal)
{
    const int saved = errno;
    const int fd = handlerFd.load();
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signal);
        (void)!::write(fd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

StopSignals::StopSignals(bool ignoreBrokenPipe)
{
    int fds[2];
    if (handlerFd.load() >= 0 || ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    readFd_ = fds[0];
    writeFd_ = fds[1];
    handlerFd.store(writeFd_);
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // Restarted: the rest of the program never sees a call interrupted by these.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
        ::sigaction(kStopSignals[i], &action, &previous[i]);
    }
    if (ignoreBrokenPipe) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGPIPE, &ignore, &previousPipe);
        ignoredBrokenPipe_ = true;
    }
}

StopSignals::~StopSignals()
{
    if (readFd_ < 0) {
        return;
    }
    for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
        ::sigaction(kStopSignals[i], &previous[i], nullptr);
    }
    if (ignoredBrokenPipe_) {
        ::sigaction(SIGPIPE, &previousPipe, nullptr);
    }
    handlerFd.store(-1);
    ::close(writeFd_);
    ::close(readFd_);
}

int StopSignals::TakeSignal()
{
    unsigned char byte = 0;
    ssize_t got = 0;
    do {
        got = ::read(readFd_, &byte, 1);
    } while (got < 0 && errno == EINTR);
    return got == 1 ? byte : 0;
}

void StopSignals::Wake()
{
    const unsigned char none = 0;
    (void)!::write(writeFd_, &none, 1);
}

void StopSignals::EndBy(int signal)
{
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::kill(::getpid(), signal);
    // A signal whose default is not to end (never one of ours) still ends the program.
    std::_Exit(128 + signal);
}

const char* StopSignals::Name(int signal)
{
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "signal";
    }
}

}  // namespace quorfw
