#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quorfw {

// How long an update will keep the unit busy, in parts; operations/UpdateEstimate works it
// out from the protocol's numbers, the front ends show it and the update run counts down
// with it.

struct StationEstimate {
    int row = 0;
    std::string serial;
    double seconds = 0;
};

struct UpdateEstimate {
    // The update run's own scan before it programs.
    double scanSeconds = 0;
    // The backup taken before anything is written; 0 while there is none.
    double safetyBackupSeconds = 0;
    std::vector<StationEstimate> perStation;
    // From the last transfer until the programmed stations are back and checked.
    double restartSeconds = 0;
    // From pressing Update until the run has ended: all of the above.
    double updateSeconds = 0;

    // Adds the parts up into updateSeconds.
    void Total();
};

// What is left of an update run: the parts not yet done, with the station being programmed
// counted by its share still to go (`currentFraction` done of it, 0-1).
[[nodiscard]] double UpdateSecondsLeft(const UpdateEstimate& estimate, std::size_t stationsDone,
                                       double currentFraction);

// "3 min 40 s", "45 s", "1 h 5 min": whole seconds rounded up, at least 1 s.
[[nodiscard]] std::string DurationText(double seconds);

}  // namespace quorfw
