#pragma once

#include "model/MainModel.h"

namespace quorfw {

class OperationContext;
class UpdateFile;
class UpdateHost;

// Results the device firmware programming reports to the host besides UpdateModule's
// codes (kProgramOk, kProgramEmptyImage, kProgramImageUnusable, kProgramTransferFailed).
// The unit was not found or did not take the link key: nothing was sent.
inline constexpr int kDeviceFirmwareNotConnected = 10;
// Module slot 0 did not give its information block, or is no scanner of the article.
inline constexpr int kDeviceFirmwareNoScanner = 11;
// Programmed, but the scanner did not report the programmed version within the restart
// wait: not back at all, or back with another version.
inline constexpr int kDeviceFirmwareNotBack = 12;
inline constexpr int kDeviceFirmwareOtherVersion = 13;

// Starts programming the chosen package's device firmware into module slot 0 (the tool's
// own address, operation mode cleared, display not reset). The operation keeps its own
// copy of the package. Whether the command is enabled is CanProgramDeviceFirmware
// (model/MainCommands.h).
[[nodiscard]] MainModel::StartResult StartDeviceFirmware(MainModel& model, UpdateHost& host, const UpdateFile& package);

// Programs the package's module-type-5 image into the finger scanner in module slot 0 as
// device firmware, on the worker thread the model starts: connects, copies the displayed
// unit and slot 0's address into the session, announces the link key, reads slot 0's
// information block again (the programming carries it into the new image) and programs
// only a scanner of the device firmware article; then waits for the scanner to come back
// and shows in slot 0's row the version it reports. Reports the result code and ends the
// operation itself (MainModel::EndOperation); it counts as succeeded for code 0: the
// scanner runs the programmed version.
void DeviceFirmwareWorker(OperationContext& context, const UpdateFile& package);

}  // namespace quorfw
