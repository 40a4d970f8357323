#pragma once

#include "model/MainModel.h"

namespace quorfw {

class OperationContext;
class UpdateHost;
struct WiegandSettings;

// Results the Wiegand write reports to the host (UpdateHost::ReportOutcome).
inline constexpr int kWiegandWritten = 0;
// The unit was reached, but did not answer the write with 0x81.
inline constexpr int kWiegandNotConfirmed = 1;
// The unit was not found, or did not take the link key: nothing was written.
inline constexpr int kWiegandNotConnected = 2;

// After the settings were confirmed: stores them into the displayed unit's blocks and
// starts the Wiegand write from the tool's address for the unit (0xA0000000), in operation
// mode 1. The display is not reset. The stored settings stay also when the write does not
// start. Whether the command is enabled is CanEditWiegand (model/MainCommands.h).
[[nodiscard]] MainModel::StartResult StartWiegand(MainModel& model, UpdateHost& host, const WiegandSettings& settings);

// Writes the Wiegand settings that the displayed unit's blocks hold (StoreWiegandSettings)
// to the unit, on the worker thread the model starts: connects, copies the displayed unit
// into the session, announces the link key and sends the unit configuration. Reports how
// it ended and ends the operation itself (MainModel::EndOperation); the operation counts
// as succeeded when the unit confirmed the write.
void WiegandWorker(OperationContext& context);

}  // namespace quorfw
