#pragma once

#include <string>
#include <vector>

namespace quorfw {

// How the last update run ended, station by station: what the end message, the update log
// and the command line's result and exit status tell. Serial numbers in programming order.
struct UpdateOutcome {
    // No station was offered an update: nothing was started or programmed.
    bool nothingToDo = false;
    // Stations whose firmware was sent in full in this run.
    int programmed = 0;
    std::vector<std::string> verified;
    // No answer with the programmed version within the wait, or its settings not confirmed.
    std::vector<std::string> notConfirmed;
    // Answered with another version; with the version each reported.
    std::vector<std::string> otherVersion;
    std::vector<std::string> otherVersionReported;

    [[nodiscard]] bool AllVerified() const { return notConfirmed.empty() && otherVersion.empty(); }
};

}  // namespace quorfw
