#pragma once

#include <string>

#include "model/MainModel.h"
#include "userdata/UserDataOutcome.h"

namespace quorfw {

class OperationContext;
class UpdateHost;

// The backup command once the user has chosen the file: stores the path, resets the
// display and starts the backup from the tool's own address (operation mode cleared).
[[nodiscard]] MainModel::StartResult StartBackup(MainModel& model, UpdateHost& host, const std::string& path);

// The worker of backup and export, run on the thread the model starts. With the operation
// mode set it runs the export (ExportOperation.h). Otherwise it backs up: reads the unit's
// users, their templates from the modules and the unit data blocks into the model's
// user-data set, writes the backup file (model.userDataPath), reads it back and compares it.
// Ends the operation itself.
void BackupWorker(OperationContext& context);

struct VerifiedBackup {
    bool verified = false;
    // Why not, in the user's language; nothing was shown to the user.
    std::string failure;
    UserDataOutcome outcome;
};

// The backup of the unit the session is connected to into `path`, read back and compared,
// with a user-data set of its own (the model's stays as it is) and no message to the host:
// the safety backup before an update or a restore writes.
[[nodiscard]] VerifiedBackup TakeVerifiedBackup(OperationContext& context, const std::string& path);

}  // namespace quorfw
