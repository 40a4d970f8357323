#pragma once

#include <cstdint>

#include "bus/TransactionFailure.h"

namespace quorfw {

// One step of a session's transaction as it happens: an answer, a wait that ended without
// one so the request is tried again, or the transaction given up.
struct BusStep {
    enum class Kind : std::uint8_t { Answered, Retry, Failed };

    Kind kind = Kind::Answered;
    std::uint32_t station = 0;  // the addressed station
    std::uint8_t command = 0;   // the request's command code
    std::uint32_t wait = 0;     // the answer wait (from 1) that ended
    // Retry: what came instead of a full answer; Failed: why the transaction gave up.
    const char* reason = "";
};

// Follows a session's transactions (the command line's --verbose and --log). Called on the
// session's worker thread, in the order the steps happen; must not touch the session.
class BusObserver {
public:
    virtual ~BusObserver() = default;
    virtual void OnBusStep(const BusStep& step) = 0;
};

}  // namespace quorfw
