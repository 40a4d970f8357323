#pragma once

#include "model/MainModel.h"

namespace quorfw {

class OperationContext;
class UpdateHost;

// The scan command: resets the display and starts the scan-and-update operation in
// scan-only mode (availability cells hidden until it decides them again).
[[nodiscard]] MainModel::StartResult StartScan(MainModel& model, UpdateHost& host);

// The update command: resets the display, stops a previous operation, asks before
// updating a unit that carries modules (type 3), and starts the operation in update mode.
[[nodiscard]] MainModel::StartResult StartUpdate(MainModel& model, UpdateHost& host);

// The scan-and-update operation, run on the worker thread the model starts: finds the
// unit and the modules, lists the packages that fit them all, shows the installation and
// marks each row the chosen package may update; in update mode (the model's operation
// mode) it then programs the marked rows of the same installation (ProgramUpdate). Ends
// the operation itself (MainModel::EndOperation); the session is gone when it returns.
void ScanUpdateWorker(OperationContext& context);

}  // namespace quorfw
