/*
 * Starts backup, export and restore through one helper that stores the chosen path, resets the
 * display and has the model run the given worker procedure with the host. Backup and export both
 * run BackupWorker and differ only in the flag passed.
 */
#include "operations/UserDataStart.h"

#include "operations/OperationStart.h"
#include "model/UpdateHost.h"
#include "operations/BackupWorker.h"
#include "operations/RestoreWorker.h"

namespace quorfw {

namespace {

using WorkerProcedure = void (*)(MainModel&, UpdateHost&, BusSession&);

// The lambda holds the host by reference, so the host must outlive the started operation.
MainModel::StartResult Start(MainModel& model, UpdateHost& host, const std::string& path, bool exportFlag,
                             WorkerProcedure procedure)
{
    // The path is stored before the start, so it stays even when the model refuses.
    model.userDataPath = path;
    ResetDisplay(model, host);
    return model.StartOperation(exportFlag, MainModel::kOwnAddress,
                                [&host, procedure](MainModel& m, BusSession& session) { procedure(m, host, session); });
}

}  // namespace

MainModel::StartResult StartBackup(MainModel& model, UpdateHost& host, const std::string& path)
{
    return Start(model, host, path, false, BackupWorker);
}

MainModel::StartResult StartExport(MainModel& model, UpdateHost& host, const std::string& path)
{
    return Start(model, host, path, true, BackupWorker);
}

MainModel::StartResult StartRestore(MainModel& model, UpdateHost& host, const std::string& path)
{
    return Start(model, host, path, false, RestoreWorker);
}

}  // namespace quorfw
