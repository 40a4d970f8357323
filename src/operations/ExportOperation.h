#pragma once

#include <string>

#include "model/MainModel.h"

namespace quorfw {

class OperationContext;
class UpdateHost;

// The export command once the user has chosen the file: stores the path, resets the
// display and starts the export from the tool's own address (operation mode set).
[[nodiscard]] MainModel::StartResult StartExport(MainModel& model, UpdateHost& host, const std::string& path);

// The export, run by BackupWorker when the operation mode is set: connects to the unit,
// reads its access log and writes it as a CSV file (model.userDataPath). Ends the operation
// itself.
void RunExport(OperationContext& context);

}  // namespace quorfw
