// quorfw-service-sim: the update service on 127.0.0.1 for tests and demos.
//
//   quorfw-service-sim --files DIR [--offer CODE=FILE]... [--fault NAME]...
//                      [--refuse-report TEXT]... [--slow-ms N] [--seconds N]
//   quorfw-service-sim pack-program OUT NAME=SOURCE...
//
// The first line printed is the port it listens on; then one line per request received.
// It runs until SIGINT or SIGTERM, or for --seconds.

#include <signal.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/FileRead.h"
#include "serviceformats/ProgramUpdateFile.h"
#include "tools/service-sim/ServiceSimulator.h"

namespace {

// Printed to stderr, with exit code 2, for any malformed command line.
constexpr const char* kUsage =
    "usage: quorfw-service-sim --files DIR [--offer CODE=FILE]... [--fault NAME]...\n"
    "                          [--refuse-report TEXT]... [--slow-ms N] [--seconds N]\n"
    "       quorfw-service-sim pack-program OUT NAME=SOURCE...\n"
    "faults: status-500 empty-body no-result big-body no-content-length close-mid-file\n"
    "        trickle oversized\n";

// args[0] is the output path and each further argument is NAME=SOURCE, split at the first '=' so a
// source path may itself contain '='. Returns 2 for a usage error and 1 for a read or write
// failure; entries keep the order given.
int PackProgram(const std::vector<std::string>& args)
{
    if (args.size() < 2) {
        std::cerr << kUsage;
        return 2;
    }
    std::vector<std::pair<std::string, std::string>> entries;
    for (std::size_t k = 1; k < args.size(); ++k) {
        const std::size_t equals = args[k].find('=');
        if (equals == std::string::npos) {
            std::cerr << "pack-program: NAME=SOURCE expected: " << args[k] << '\n';
            return 2;
        }
        quorfw::FileReadResult file = quorfw::ReadWholeFile(args[k].substr(equals + 1));
        if (!file) {
            std::cerr << "pack-program: cannot read " << args[k].substr(equals + 1) << '\n';
            return 1;
        }
        entries.emplace_back(args[k].substr(0, equals), std::move(file.bytes));
    }
    std::ofstream out(args[0], std::ios::binary | std::ios::trunc);
    out << quorfw::EncodeProgramUpdate(entries);
    out.close();
    // Checked after close so that a failure while flushing the bytes is also reported.
    if (!out) {
        std::cerr << "pack-program: cannot write " << args[0] << '\n';
        return 1;
    }
    return 0;
}

// A count of milliseconds or seconds: digits only, at most a day's worth of milliseconds.
bool ParseCount(const std::string& text, int& value)
{
    // Eight digits at most keeps std::stoi within int range (99,999,999), and 86,400,000 is the
    // number of milliseconds in a day. value is set before the range check, so a rejected count
    // still lands in it.
    if (text.empty() || text.size() > 8 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    value = std::stoi(text);
    return value <= 86400000;
}

bool SetFault(quorfw::ServiceFaults& faults, const std::string& name)
{
    // Each name sets one field of faults; trickle sets a 500 ms pace and oversized a size of 1536
    // MiB. An unknown name returns false, which leads to the usage text.
    if (name == "status-500")
        faults.status500 = true;
    else if (name == "empty-body")
        faults.emptyBody = true;
    else if (name == "no-result")
        faults.noResultElement = true;
    else if (name == "big-body")
        faults.bigBody = true;
    else if (name == "no-content-length")
        faults.noContentLength = true;
    else if (name == "close-mid-file")
        faults.closeMidFile = true;
    else if (name == "trickle")
        faults.trickleMs = 500;
    else if (name == "oversized")
        faults.fileBytes = 1536ull * 1024 * 1024;
    else
        return false;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "pack-program") {
        return PackProgram(std::vector<std::string>(args.begin() + 1, args.end()));
    }
    std::string folder;
    std::vector<std::pair<std::string, std::string>> offers;
    quorfw::ServiceFaults faults;
    int seconds = 0;
    // Every option takes the following argument as its value, so an option left last with no value
    // is a usage error. Options may repeat; a later --files replaces an earlier one.
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& option = args[k];
        if (k + 1 >= args.size()) {
            std::cerr << kUsage;
            return 2;
        }
        const std::string& value = args[++k];
        if (option == "--files") {
            folder = value;
        } else if (option == "--offer" && value.find('=') != std::string::npos) {
            // Split at the first '=', so the file name may contain '='.
            offers.emplace_back(value.substr(0, value.find('=')), value.substr(value.find('=') + 1));
        } else if (option == "--fault" && SetFault(faults, value)) {
        } else if (option == "--refuse-report") {
            faults.refuseReportsContaining.push_back(value);
        } else if (option == "--slow-ms" && ParseCount(value, faults.slowMs)) {
        } else if (option == "--seconds" && ParseCount(value, seconds)) {
        } else {
            std::cerr << kUsage;
            return 2;
        }
    }
    if (folder.empty()) {
        std::cerr << kUsage;
        return 2;
    }

    // The signals are taken by sigtimedwait below, not by a handler.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Blocked before Start so that the server threads, created afterwards, inherit the mask and
    // SIGINT or SIGTERM stays pending for sigtimedwait instead of killing the process.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    quorfw::ServiceSimulator simulator(folder);
    for (const auto& [code, file] : offers) {
        simulator.Offer(code, file);
    }
    simulator.SetFaults(faults);
    std::mutex outputMutex;
    // The sink runs on server threads; the mutex keeps the port line and request lines whole, and
    // std::endl flushes each one so a reading process sees it at once.
    simulator.SetLogSink([&](const std::string& line) {
        std::lock_guard lock(outputMutex);
        std::cout << line << std::endl;
    });
    const int port = simulator.Start();
    if (port < 0) {
        std::cerr << "quorfw-service-sim: cannot listen on 127.0.0.1\n";
        return 1;
    }
    {
        std::lock_guard lock(outputMutex);
        std::cout << port << std::endl;
    }
    // Without --seconds the wait lasts one day.
    timespec wait{seconds > 0 ? seconds : 24 * 3600, 0};
    // Only an interruption by another signal restarts the wait; receiving SIGINT or SIGTERM, or
    // reaching the timeout, ends the loop.
    while (sigtimedwait(&signals, nullptr, &wait) < 0 && errno == EINTR) {
    }
    simulator.Stop();
    return 0;
}
