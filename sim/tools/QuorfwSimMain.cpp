// quorfw-sim: serves a simulated installation on a pseudo-terminal in real time.
//
//   quorfw-sim --pty [--installation FILE] [--faults FILE] [--seed N]
//
// The first line printed is the path of the terminal to open ("tty:" + that path for the
// tool). Runs until SIGTERM or SIGINT.

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "base/Clock.h"
#include "base/FileRead.h"
#include "sim/InstallationConfig.h"
#include "sim/InstallationFile.h"
#include "sim/PtyServer.h"
#include "sim/SimInstallation.h"

namespace {

// Only the signal handler sets this flag, and the server's run loop reads it from the main thread.
std::atomic<bool> g_stop{false};

extern "C" void OnStopSignal(int)
{
    g_stop.store(true);
}

// Exit status 2 marks a command-line misuse, unlike the 1 returned for a failure while running.
int Usage()
{
    std::cerr << "usage: quorfw-sim --pty [--installation FILE] [--faults FILE] [--seed N]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace quorfw;
    bool pty = false;
    std::optional<std::string> installationPath;
    std::optional<std::string> faultsPath;
    std::uint64_t seed = 1;
    // Each option that takes a value consumes the next argument. Given last with nothing after it,
    // such an option falls through to the usage message. A repeated option keeps its last value.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--pty") {
            pty = true;
        } else if (arg == "--installation" && hasValue) {
            installationPath = argv[++i];
        } else if (arg == "--faults" && hasValue) {
            faultsPath = argv[++i];
        } else if (arg == "--seed" && hasValue) {
            try {
                std::size_t used = 0;
                const std::string value = argv[++i];
                // Base 0 accepts decimal, 0x hexadecimal and leading-zero octal, so "16" and
                // "0x10" give the same seed. Input with no digits or out of range throws, and
                // trailing text such as "12abc" leaves used at 2 of 5, so both end in the usage
                // message.
                seed = std::stoull(value, &used, 0);
                if (used != value.size()) {
                    return Usage();
                }
            } catch (const std::exception&) {
                return Usage();
            }
        } else {
            return Usage();
        }
    }
    if (!pty) {
        return Usage();
    }

    InstallationConfig config = InstallationConfig::Default();
    std::string error;
    if (installationPath) {
        std::optional<InstallationConfig> loaded = InstallationFile::Load(*installationPath, error);
        if (!loaded) {
            std::cerr << "quorfw-sim: " << error << "\n";
            return 1;
        }
        config = std::move(*loaded);
    }
    if (faultsPath) {
        const FileReadResult file = ReadWholeFile(*faultsPath);
        if (!file) {
            // Any failure other than CannotOpen means the file was opened but could not be read
            // through.
            const bool opened = file.failure != FileReadResult::Failure::CannotOpen;
            std::cerr << "quorfw-sim: " << *faultsPath << (opened ? ": cannot be read\n" : ": cannot be opened\n");
            return 1;
        }
        std::optional<std::vector<FaultRule>> rules = InstallationFile::ParseFaults(file.bytes, error);
        if (!rules) {
            std::cerr << "quorfw-sim: " << *faultsPath << ": " << error << "\n";
            return 1;
        }
        // Rules from the faults file are added after those of the installation or its default;
        // they do not replace them.
        config.faults.insert(config.faults.end(), rules->begin(), rules->end());
    }

    SystemClock clock;
    SimInstallation installation(config, seed);
    // A long demo must not grow without bound; nobody reads the logs here.
    installation.SetLogLimits(64, 1024);
    PtyServer server(installation, clock);
    if (!server.Open(error)) {
        std::cerr << "quorfw-sim: " << error << "\n";
        return 1;
    }
    // The handlers are installed only after the terminal has opened, so a signal during setup
    // still ends the process the default way.
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    // Errors go to standard error, so this path is the only text on standard output.
    std::cout << server.SlavePath() << std::endl;  // flushed: the client waits for this line
    // Run is handed the flag the handler sets.
    if (!server.Run(g_stop, error)) {
        std::cerr << "quorfw-sim: " << error << "\n";
        return 1;
    }
    return 0;
}
