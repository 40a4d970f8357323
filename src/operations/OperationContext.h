#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/UiStrings.h"
#include "model/MainModel.h"
#include "model/UpdateHost.h"
#include "model/UpdateLog.h"
#include "serviceformats/UpdateReport.h"
#include "sitebook/SiteBookRecords.h"

namespace quorfw {

class BusSession;
class Clock;
class UpdateFile;

// What one run of a bus operation works with: the model, the host it reports to, its
// session, and the log and report files of the package folder.
class OperationContext {
    // Passes every call on to the operation's host and keeps the last message the user was
    // given, for the site book. First, so that `host` can be bound to it.
    class MessageWitness;
    std::unique_ptr<MessageWitness> witness_;

public:
    OperationContext(MainModel& model, UpdateHost& host, BusSession& session);
    ~OperationContext();
    OperationContext(const OperationContext&) = delete;
    OperationContext& operator=(const OperationContext&) = delete;

    MainModel& model;
    UpdateHost& host;
    BusSession& session;

    // Appends the text of a string id, formatted, to the update log and tells the host.
    template <typename... Args>
    void Log(std::uint32_t id, const Args&... args)
    {
        LogText(id, FormatUiString(id, args...));
    }
    void LogText(std::uint32_t id, const std::string& text);
    // A step of the run: logged, and shown in the status bar (without the log's line break)
    // so that the status bar says what the run does now.
    void Step(std::uint32_t id);
    // A status-bar text; a log text's line break is left off.
    void ShowStatus(std::string text);
    // Appends the report line of a verified station, synced to the disk before it returns;
    // false when it could not be written (the host is told, FileNotWritten).
    bool Report(const std::string& serialNumber, const std::string& versionText);
    // A log, report or trace line that could not be written: told to the host once per file
    // and reason in this run. Nothing of the operation is undone for it.
    void FileNotWritten(const FileWriteResult& failed);
    // The same as a sink, for writers below the operations (the backup file's trace).
    [[nodiscard]] FileFailureSink FileFailures();
    void Message(std::uint32_t id);

    // How the operation ended, for the operations that end with a result code (Wiegand
    // write, device firmware): appended to the update log with a line break and reported to
    // the host (UpdateHost::ReportOutcome), which tells the user. Every front end gets the
    // same entry.
    void ReportOutcome(std::uint32_t id, const std::string& text, int code);

    // Fills a row's identity cells from the session's unit or module slot (rows 0-3) and
    // shows or hides them. A module's name is shown only when its information says so;
    // otherwise the name cell keeps its text.
    void ShowRow(int row, bool visible);

    // The last steps of an operation: progress 0, the outcome into the model, the operation
    // recorded in the site book, ended (the converter closed, the session gone from here
    // on), then the host told.
    void End(bool succeeded);

    // What the site book keeps of this run. The context fills the common part (times,
    // converter, technician, outcome, the installation found); the operation adds its own.
    OperationRecord siteBookRecord;
    void RecordPackage(const UpdateFile& package);
    // A station the update programmed: its transfer time, then how it came back.
    void RecordTransfer(int row, std::uint32_t transferMs);
    void RecordStationUpdate(int row, RestartCheck check);
    // Writes the record while the session still holds what the run found; a book that
    // cannot be written tells the host once and changes nothing else.
    void RecordInSiteBook(bool succeeded);
    // A safety backup this run took before it wrote: a verified backup of its own in the
    // site book, beside the run's record.
    void RecordSafetyBackup(const std::string& path, const UserDataOutcome& file, const std::string& takenBefore,
                            std::int64_t startMs);

private:
    UpdateLog log_;
    UpdateReport report_;
    // The last log entry, for the record of a run that failed without a message.
    std::uint32_t lastLogId_ = 0;
    std::string lastLog_;
    std::vector<std::pair<int, std::uint32_t>> transfers_;
    std::vector<std::string> toldFailures_;
};

// The clock's wall time as the site book keeps it: UTC milliseconds since 1970.
[[nodiscard]] std::int64_t WallMsOf(Clock& clock);

// The model's worker for an operation: gives `run` a context of the operation's model,
// host and session. `run` ends the operation.
[[nodiscard]] MainModel::Worker OperationWorker(UpdateHost& host, std::function<void(OperationContext&)> run);

// The start of a backup, export or restore once the user has chosen the file: stores the
// path, resets the display and starts `run` from the tool's own address in operation mode
// `mode`.
[[nodiscard]] MainModel::StartResult StartOnUserDataFile(MainModel& model, UpdateHost& host, const std::string& path,
                                                         bool mode, void (*run)(OperationContext&));

// The end of a backup, export or restore: the user list emptied, then the operation ended.
void EndUserDataOperation(OperationContext& context, bool succeeded);

// Before a scan, update, backup, export or restore: hides the identity cells of the unit row
// and module rows 0-3, disables the Info button, clears the package description and tells
// the host to do the same on its side.
void ResetDisplay(MainModel& model, UpdateHost& host);

}  // namespace quorfw
