#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <istream>
#include <ostream>
#include <string>

#include "base/Environment.h"
#include "cli/CliJson.h"
#include "cli/CliRunState.h"

namespace quorfw {

class Clock;
class CliTrace;
class ConverterHub;
class SettingsStore;

// Exit statuses of the command line.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
// The verb had nothing to do (update: no station is offered an update); nothing was started.
inline constexpr int kExitNothingToDo = 3;
// The operation ran, but standard output failed on the way (a closed pipe): what it printed
// is incomplete.
inline constexpr int kExitOutputFailed = 4;
// A bus operation stopped the cooperative way on SIGINT (130) or on SIGTERM or SIGHUP (143).
inline constexpr int kExitInterrupted = 130;
inline constexpr int kExitTerminated = 143;

// What a verb runs with; the program fills it from the process, tests with their own.
struct CliContext {
    std::ostream& out;
    std::ostream& err;
    SettingsStore& settings;
    EnvironmentLookup env;
    Clock& clock;
    // The baud-rate file of the working directory.
    std::filesystem::path baudRateFile;
    // The converters of the machine (FTDI and tty).
    std::function<std::unique_ptr<ConverterHub>(Clock&)> makeHub;
    // stderr is a terminal (progress is redrawn in place).
    bool terminal = false;
    // Where a question is answered (stdin), and whether a person sits at it.
    std::istream* in = nullptr;
    bool inputTerminal = false;
    // What the run owes its exit status besides the verb's result (RunCliVerb).
    CliRunState run{};
    // Set by RunCliVerb from the common options: -q, and the verbose stream of -v and --log
    // (null when nobody reads it).
    bool quiet = false;
    CliTrace* trace = nullptr;
    // With --json: the members of the verb's result event after "ok"; RunCliVerb writes the
    // one result event once the exit status is known, also after a usage error.
    CliJson result = CliJson::object();
    // The message of the result's error when the verb knows it better than its last line on
    // stderr (a refusal told only by an event).
    std::string resultError{};
};

}  // namespace quorfw
