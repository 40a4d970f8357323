/*
 * Runs the access log export. RunExport clears the previous outcome, connects, reads the log into
 * the model's user-data set and writes it as CSV to model.userDataPath. It then ends through
 * EndUserDataOperation. The outcome fields set here (logEmpty, message, records) are what the site
 * book record takes over.
 */
#include "operations/ExportOperation.h"

#include <string>
#include <utility>
#include <vector>

#include "base/UiStringIds.h"
#include "model/MainModel.h"
#include "operations/BackupOperation.h"
#include "operations/OperationContext.h"
#include "operations/UnitConnection.h"
#include "userdata/DataBlockCommands.h"
#include "userdata/LogCsv.h"
#include "userdata/UserDataSet.h"

namespace quorfw {

namespace {

// The log is asked for whatever connecting found. A log that cannot be read, or an empty
// one, ends the export without a file.
bool Export(OperationContext& ctx)
{
    MainModel& model = ctx.model;
    std::vector<LOGRECORD> records;
    const LogListRead read = ReadLogListTelling(ctx.session, records);
    if (read != LogListRead::Read) {
        // An empty log and an unreadable one both end without a file; logEmpty tells them apart.
        model.userDataOutcome.logEmpty = read == LogListRead::Empty;
        return false;
    }
    UserDataSet& set = model.userData;
    set.logRecords = std::move(records);
    // The failure text goes into the update log on the same line and into the message box on a
    // line of its own.
    if (const FileWriteResult written = WriteLogCsv(model.userDataPath, set.logRecords); !written) {
        ctx.LogText(kTextLogCsvNotCreated, LoadUiString(kTextLogCsvNotCreated) + " " + written.failure + "\n");
        ctx.host.ShowMessage(kTextLogCsvNotCreated, LoadUiString(kTextLogCsvNotCreated) + "\n" + written.failure);
        model.userDataOutcome.message = kTextLogCsvNotCreated;
        return false;
    }
    // The record count is set only once the file was written.
    model.userDataOutcome.records = static_cast<std::uint32_t>(set.logRecords.size());
    return true;
}

}  // namespace

void RunExport(OperationContext& context)
{
    MainModel& model = context.model;
    // Reset first, so nothing from an earlier backup or export is reported for this run.
    model.userDataOutcome = UserDataOutcome{};
    (void)ConnectToUnit(context);
    const bool succeeded = Export(context);
    EndUserDataOperation(context, succeeded);
}

MainModel::StartResult StartExport(MainModel& model, UpdateHost& host, const std::string& path)
{
    // Mode true sends BackupWorker down its export path instead of the backup.
    return StartOnUserDataFile(model, host, path, true, BackupWorker);
}

}  // namespace quorfw
