#pragma once

#include <algorithm>

namespace quorfw {

// The least time of a bus operation in two terms: what the protocol's waits and the wire
// allow, and what the simulated stations add by taking their processing time before each
// answer. Set against their sum, the time taken shows the tool's own overhead.
struct BusFloor {
    double protocolMs = 0;
    double stationAnswerMs = 0;

    [[nodiscard]] double TotalMs() const { return protocolMs + stationAnswerMs; }

    // An answer wait: it cannot end before the transaction's delay, nor before the request,
    // the station's answer time and the answer have crossed the line.
    void AddAnswerWait(double delayMs, double roundTripMs, double answerMs)
    {
        const double wait = std::max(delayMs, roundTripMs);
        protocolMs += wait;
        stationAnswerMs += std::max(delayMs, roundTripMs + answerMs) - wait;
    }
};

}  // namespace quorfw
