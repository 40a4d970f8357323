#pragma once

#include <string>

#include "model/MainModel.h"

namespace quorfw {

class OperationContext;
class UpdateHost;

// The restore command once the user has chosen the file: stores the path, resets the
// display and starts the restore from the tool's own address (operation mode cleared). A
// restore's warning is the front end's to give before it asks for the file.
[[nodiscard]] MainModel::StartResult StartRestore(MainModel& model, UpdateHost& host, const std::string& path);

// The restore operation, run on the worker thread the model starts: reads the backup file
// (model.userDataPath) into the model's user-data set, writes the unit data blocks and the
// users into the unit, restarts and couples the modules again, sends every template to
// the modules that take it, and reports the four restore counters. Ends the operation
// itself.
void RestoreWorker(OperationContext& context);

}  // namespace quorfw
