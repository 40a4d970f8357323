/*
 * Adds up update-time estimates, counts down what is left during a run, and formats durations for
 * display.
 */
#include "model/RunEstimate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quorfw {

void UpdateEstimate::Total()
{
    // Must be called again after any part changes; updateSeconds is not kept current by itself.
    updateSeconds = scanSeconds + safetyBackupSeconds + restartSeconds;
    for (const StationEstimate& station : perStation) {
        updateSeconds += station.seconds;
    }
}

double UpdateSecondsLeft(const UpdateEstimate& estimate, std::size_t stationsDone, double currentFraction)
{
    double left = estimate.restartSeconds;
    for (std::size_t i = stationsDone; i < estimate.perStation.size(); ++i) {
        // Example: stations of 60 s and 40 s, restart 30 s, none done and the first a quarter
        // programmed gives 30 + 45 + 40 = 115 s.
        const double share = i == stationsDone ? 1.0 - std::clamp(currentFraction, 0.0, 1.0) : 1.0;
        left += estimate.perStation[i].seconds * share;
    }
    return left;
}

std::string DurationText(double seconds)
{
    // Example: 59.2 s rounds up to 60, which prints "1 min 0 s"; 0 or a negative value prints "1
    // s".
    const auto whole = static_cast<long long>(std::max(1.0, std::ceil(seconds)));
    char text[48];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%lld h %lld min", whole / 3600, whole % 3600 / 60);
    } else if (whole >= 60) {
        std::snprintf(text, sizeof text, "%lld min %lld s", whole / 60, whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld s", whole);
    }
    return text;
}

}  // namespace quorfw
