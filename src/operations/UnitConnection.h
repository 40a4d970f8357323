#pragma once

#include <functional>

namespace quorfw {

class OperationContext;

// Finds the unit: listens up to 3000 ms for the unit calling for the tool and, when the bus
// stays silent, runs the roll call; logs each step, then pauses 50 ms. True when the unit
// answered or the roll call heard the installation.
[[nodiscard]] bool FindUnit(OperationContext& context);

// The connecting steps that open every user-data operation: logs the start, finds the unit,
// announces the link key to the unit and its modules, identifies the unit and shows its
// row, and reads the unit information block. `beforeInformation` and `afterInformation`
// (optional) run around that last read; the second only when it succeeded. True when the
// unit information could be read.
[[nodiscard]] bool ConnectToUnit(OperationContext& context, const std::function<void()>& beforeInformation = {},
                                 const std::function<void()>& afterInformation = {});

// The first step of the operations that work on the unit the last scan showed (Wiegand
// write, device firmware): logs the start and finds the unit, then copies the displayed
// unit into the session: its identity (presence, address, type, version, serial number,
// marks) and its information and extra blocks. True when the unit was found.
[[nodiscard]] bool ConnectToDisplayedUnit(OperationContext& context);

}  // namespace quorfw
