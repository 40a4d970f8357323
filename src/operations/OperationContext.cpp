/*
 * Holds what one operation's worker needs and records. OperationWorker builds an OperationContext
 * around the model, host and session for each run, and the context wraps the host in a
 * MessageWitness that remembers the last message or outcome shown. The logging, status and report
 * helpers write files and tell the user once of each distinct write failure. End is the closing
 * call: it zeroes progress, stores success and writes the operation's site book record (found
 * stations, station updates with transfer times, user-data file). Only then does it end the
 * model's operation and tell the host.
 */
#include "operations/OperationContext.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <utility>

#include "base/LittleEndian.h"
#include "base/ProgramVersion.h"
#include "base/Sha256.h"
#include "model/GridRows.h"
#include "model/MainModel.h"
#include "bus/BusCommandCodes.h"
#include "bus/BusSession.h"
#include "packages/UpdateFile.h"
#include "packages/VersionNumber.h"
#include "programming/SettingsMerge.h"
#include "sitebook/SiteBookRecorder.h"

namespace quorfw {

namespace {

// Byte of a module's information block whose bit 3 says the module has a name to show.
constexpr std::size_t kNameFlagsOffset = 265;
constexpr std::uint8_t kHasNameBit = 0x08;

// Milliseconds since the clock's wall-time epoch, the unit of the site book's start and end times.
std::int64_t WallMs(Clock& clock)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock.WallTime().time_since_epoch()).count();
}

// A station as the site book keeps it: identity, version, name and, for a module, the five
// settings its information block holds (those an update writes back).
StationState StationOf(const ModuleInfo& info, int slot)
{
    StationState station;
    station.slot = slot;
    station.address = info.address;
    station.type = info.type;
    station.serial = info.serial;
    station.version = info.version;
    // The unit gets no name and no settings in the record; those fields keep their defaults.
    if (slot != kUnitStationSlot) {
        station.moduleName = info.moduleName;
        station.settingBytes = {info.information[infofield::kParameter208], info.information[infofield::kParameter218],
                                info.information[infofield::kParameter270], info.information[infofield::kParameter256]};
        // The word is read little-endian from the four bytes starting at that field.
        station.settingWord = ReadLe32(&info.information[infofield::kParameter112]);
    }
    return station;
}

// Stations the run knows by serial number; `withModules` false for the runs that identify
// only the unit (backup, export, restore).
template <typename Modules>
std::optional<InstallationState> StateOf(const ModuleInfo& unit, const Modules& modules, bool withModules)
{
    InstallationState state;
    // Absent stations and stations without a serial number are skipped.
    if (unit.present != 0 && !unit.serial.empty()) {
        state.stations.push_back(StationOf(unit, kUnitStationSlot));
    }
    for (std::size_t i = 0; withModules && i < modules.size(); ++i) {
        if (modules[i].present != 0 && !modules[i].serial.empty()) {
            state.stations.push_back(StationOf(modules[i], static_cast<int>(i)));
        }
    }
    // A run that identified nothing gives no state at all rather than an empty station list.
    if (state.stations.empty()) {
        return std::nullopt;
    }
    return state;
}

StationOutcome OutcomeOf(RestartCheck check)
{
    // Only Verified and OtherVersion carry over; no check and a station that is not back both end
    // as NotConfirmed.
    switch (check) {
    case RestartCheck::Verified:
        return StationOutcome::Verified;
    case RestartCheck::OtherVersion:
        return StationOutcome::OtherVersion;
    case RestartCheck::None:
    case RestartCheck::NotBack:
        break;
    }
    return StationOutcome::NotConfirmed;
}

UserDataFileRecord UserDataFileOf(const MainModel& model)
{
    UserDataFileRecord file;
    file.path = model.userDataPath;
    std::error_code ec;
    // Size and hash are taken only when the path names a regular file. A missing file keeps their
    // defaults, and a hash that cannot be computed records an empty string.
    if (std::filesystem::is_regular_file(model.userDataPath, ec)) {
        file.sizeBytes = std::filesystem::file_size(model.userDataPath, ec);
        file.sha256 = FileSha256Hex(model.userDataPath).value_or("");
    }
    // The counts come from the operation's outcome, not from the file.
    const UserDataOutcome& outcome = model.userDataOutcome;
    file.format = outcome.format;
    file.users = outcome.users;
    file.templates = outcome.templates;
    file.records = outcome.records;
    return file;
}

}  // namespace

// Every member of UpdateHost is passed on; one added there must be added here too.
class OperationContext::MessageWitness final : public UpdateHost {
public:
    // Each call is forwarded to the wrapped host. Only ShowMessage and ReportOutcome also remember
    // their id and text, so RecordInSiteBook can name what the user was last told.
    explicit MessageWitness(UpdateHost& next) : next_(next) {}

    void ResetDisplay() override { next_.ResetDisplay(); }
    void ShowRow(int row, const RowIdentity& identity, bool visible) override { next_.ShowRow(row, identity, visible); }
    void SetAvailableVersion(int row, const std::string& text) override { next_.SetAvailableVersion(row, text); }
    void SetUpdateStateText(int row, const std::string& text) override { next_.SetUpdateStateText(row, text); }
    void ShowAvailabilityCells(int row, bool visible) override { next_.ShowAvailabilityCells(row, visible); }
    void SetRestartCheck(int row, RestartCheck check) override { next_.SetRestartCheck(row, check); }
    void SetPackageSelector(const std::vector<SelectorEntry>& entries) override { next_.SetPackageSelector(entries); }
    void SelectPackage(int index) override { next_.SelectPackage(index); }
    void SetPackageDescription(const std::string& text) override { next_.SetPackageDescription(text); }
    void EnableInfoButton(bool enabled) override { next_.EnableInfoButton(enabled); }
    void EnableSelectors(bool enabled) override { next_.EnableSelectors(enabled); }
    void ShowSteps(int done, int total) override { next_.ShowSteps(done, total); }
    void StartProgressTimer() override { next_.StartProgressTimer(); }
    void StopProgressTimer() override { next_.StopProgressTimer(); }
    void SetProgress(std::uint32_t percent) override { next_.SetProgress(percent); }
    void SetStatusText(const std::string& text) override { next_.SetStatusText(text); }
    void ShowTimeLeft(double seconds) override { next_.ShowTimeLeft(seconds); }
    void ShowMessage(std::uint32_t stringId, const std::string& text) override
    {
        Witness(stringId, text);
        next_.ShowMessage(stringId, text);
    }
    bool Confirm(std::uint32_t stringId, const std::string& text) override { return next_.Confirm(stringId, text); }
    void Logged(std::uint32_t stringId, const std::string& text) override { next_.Logged(stringId, text); }
    void FileNotWritten(const std::string& reason) override { next_.FileNotWritten(reason); }
    void ReportOutcome(std::uint32_t stringId, const std::string& text, int code) override
    {
        Witness(stringId, text);
        next_.ReportOutcome(stringId, text, code);
    }
    void SiteBookNotice(const std::string& text) override { next_.SiteBookNotice(text); }
    void ScanRead(bool packageFits) override { next_.ScanRead(packageFits); }
    void OperationEnded(bool succeeded) override { next_.OperationEnded(succeeded); }

    // Each message or outcome overwrites it, so it holds only the latest; it stays empty while
    // nothing was shown.
    std::optional<std::pair<std::uint32_t, std::string>> lastMessage;

private:
    void Witness(std::uint32_t stringId, const std::string& text) { lastMessage.emplace(stringId, text); }

    UpdateHost& next_;
};

// host is bound to the witness rather than to the host passed in, so every message and outcome
// shown through ctx.host is witnessed.
OperationContext::OperationContext(MainModel& model, UpdateHost& host, BusSession& session)
    : witness_(std::make_unique<MessageWitness>(host)),
      model(model),
      host(*witness_),
      session(session),
      log_(model.packageFolder, session.clock()),
      report_(model.packageFolder, model.userName)
{
    siteBookRecord.startMs = WallMs(session.clock());
    // The converter id is recorded only when converterIndex is a valid index; -1 or an index past
    // the list leaves it unset.
    if (model.converterIndex >= 0 && model.converterIndex < static_cast<int>(model.converters.size())) {
        siteBookRecord.converterId = model.converters[static_cast<std::size_t>(model.converterIndex)];
    }
    siteBookRecord.technician = model.userName;
    siteBookRecord.programVersion = kProgramVersion;
}

void OperationContext::LogText(std::uint32_t id, const std::string& text)
{
    // A log that cannot be written must not stop an update; the user is told instead.
    if (const FileWriteResult written = log_.AppendUpdateLog(text); !written) {
        FileNotWritten(written);
    }
    // The last id and text are kept even when the file write failed, because they are
    // RecordInSiteBook's fallback message.
    lastLogId_ = id;
    lastLog_ = text;
    host.Logged(id, text);
}

void OperationContext::Step(std::uint32_t id)
{
    // The text is logged as loaded but shown through ShowStatus, which strips trailing line
    // breaks.
    const std::string text = LoadUiString(id);
    LogText(id, text);
    ShowStatus(text);
}

void OperationContext::ShowStatus(std::string text)
{
    // The text is taken by value so the breaks are popped from its own copy; for example,
    // "Done\n\n" is shown as "Done".
    while (text.ends_with('\n')) {
        text.pop_back();
    }
    host.SetStatusText(text);
}

bool OperationContext::Report(const std::string& serialNumber, const std::string& versionText)
{
    // Returns whether the line was written; a failure also goes to FileNotWritten, which tells the
    // user once per distinct failure text.
    const FileWriteResult written = report_.AppendReportLine(serialNumber, versionText);
    if (!written) {
        FileNotWritten(written);
    }
    return written.written;
}

void OperationContext::FileNotWritten(const FileWriteResult& failed)
{
    // A full disk fails every line after the first; the user needs to hear it once.
    if (std::find(toldFailures_.begin(), toldFailures_.end(), failed.failure) != toldFailures_.end()) {
        return;
    }
    toldFailures_.push_back(failed.failure);
    host.FileNotWritten(failed.failure);
}

FileFailureSink OperationContext::FileFailures()
{
    // The sink captures this and must not be called after the context is destroyed.
    return [this](const FileWriteResult& failed) { FileNotWritten(failed); };
}

// Defined here, where MessageWitness is a complete type, so the unique_ptr holding it can delete
// it.
OperationContext::~OperationContext() = default;

void OperationContext::Message(std::uint32_t id)
{
    // Goes through host, so the witness records it as the last message.
    host.ShowMessage(id, LoadUiString(id));
}

void OperationContext::ReportOutcome(std::uint32_t id, const std::string& text, int code)
{
    // Log texts end with a line break; these texts are also shown, so they carry none.
    LogText(id, text.ends_with('\n') ? text : text + '\n');
    // The host gets the text unchanged; the log gets it with one trailing break.
    host.ReportOutcome(id, text, code);
}

void OperationContext::ShowRow(int row, bool visible)
{
    // The model's cells are filled from the session, not from the displayed scan, and then the
    // host is told.
    RowCells& cells = model.Cells(row);
    if (visible) {
        if (row == kUnitRow) {
            cells.identity.serial = session.unit.serial;
            cells.identity.version = VersionText(session.unit.version);
            // The unit row always clears hasName.
            cells.identity.hasName = false;
            cells.address = session.unit.address;
            cells.type = session.unit.type;
        } else if (row >= 0 && row < static_cast<int>(BusSession::kModuleSlots)) {
            const ModuleInfo& slot = session.modules[static_cast<std::size_t>(row)];
            cells.identity.serial = slot.serial;
            cells.identity.version = VersionText(slot.version);
            cells.address = slot.address;
            cells.type = slot.type;
            // For a module, hasName and name are set only when the name flag bit is set; otherwise
            // they keep what the cells already held.
            if ((slot.information[kNameFlagsOffset] & kHasNameBit) != 0) {
                cells.identity.hasName = true;
                cells.identity.name = slot.moduleName;
            }
        }
    }
    // A row that is neither the unit row nor a module slot keeps its cells and only changes
    // visibility; hiding a row leaves its cells as they were.
    cells.identityVisible = visible;
    host.ShowRow(row, cells.identity, visible);
}

void OperationContext::End(bool succeeded)
{
    // Success is stored in the model before the site book record is written. The model's operation
    // ends after that, and the host hears OperationEnded last.
    host.SetProgress(0);
    model.lastOperationSucceeded = succeeded;
    RecordInSiteBook(succeeded);
    model.EndOperation();
    host.OperationEnded(succeeded);
}

void OperationContext::RecordPackage(const UpdateFile& package)
{
    const std::filesystem::path path = package.GetPath();
    // The hash is of the package file at its path; a file that cannot be hashed records an empty
    // string.
    siteBookRecord.package =
        PackageRecord{path.filename().string(), package.GetTitle(), FileSha256Hex(path).value_or("")};
}

void OperationContext::RecordTransfer(int row, std::uint32_t transferMs)
{
    // Every transfer is kept, so a row programmed twice has two entries.
    transfers_.emplace_back(row, transferMs);
}

void OperationContext::RecordStationUpdate(int row, RestartCheck check)
{
    const ModuleInfo& before = model.displayed.Row(row);
    // at throws for a row that is neither the unit row nor a module slot.
    const ModuleInfo& now = row == kUnitRow ? session.unit : session.modules.at(static_cast<std::size_t>(row));
    StationUpdate update;
    update.slot = row == kUnitRow ? kUnitStationSlot : row;
    update.serial = now.serial;
    // The type the scan found: once a keypad is programmed the session's unit type names
    // the keypad transfer form, not what the unit is.
    update.type = before.type;
    update.versionBefore = before.version;
    // What it answered last: the programmed version only when it came back with it.
    update.versionAfter = now.version;
    update.outcome = OutcomeOf(check);
    const auto transfer =
        std::find_if(transfers_.rbegin(), transfers_.rend(), [row](const auto& t) { return t.first == row; });
    update.transferMs = transfer != transfers_.rend() ? transfer->second : 0;
    siteBookRecord.updates.push_back(std::move(update));
}

void OperationContext::RecordInSiteBook(bool succeeded)
{
    OperationRecord& r = siteBookRecord;
    r.endMs = WallMs(session.clock());
    // A closed session means the operation was stopped, and this takes precedence over succeeded.
    r.outcome = !session.IsOpen() ? OperationOutcome::Stopped
                : succeeded       ? OperationOutcome::Verified
                                  : OperationOutcome::Failed;
    // The message fields are cleared first, so a Stopped or Verified record carries none.
    r.messageId = 0;
    r.messageText.clear();
    if (r.outcome == OperationOutcome::Failed) {
        // What the user was told, else the last entry of the update log.
        if (witness_->lastMessage) {
            r.messageId = witness_->lastMessage->first;
            r.messageText = witness_->lastMessage->second;
        } else {
            r.messageId = lastLogId_;
            r.messageText = lastLog_;
        }
        // Trailing line feeds and carriage returns are stripped; for example, "No unit\r\n" is
        // stored as "No unit".
        while (!r.messageText.empty() && (r.messageText.back() == '\n' || r.messageText.back() == '\r')) {
            r.messageText.pop_back();
        }
    }
    // The Wiegand write and the device firmware work on the unit the last scan showed; the
    // others found their installation themselves.
    if (r.kind == OperationKind::Wiegand || r.kind == OperationKind::DeviceFirmware) {
        r.found = StateOf(model.displayed.unit, model.displayed.modules, true);
    } else {
        // Only scan and update runs list their modules; the others record the unit alone.
        r.found =
            StateOf(session.unit, session.modules, r.kind == OperationKind::Scan || r.kind == OperationKind::Update);
        if (r.kind == OperationKind::Update && r.found && r.found->stations.front().slot == kUnitStationSlot) {
            r.found->stations.front().type = model.displayed.unit.type;  // as above
        }
    }
    if (r.kind == OperationKind::Backup || r.kind == OperationKind::Export || r.kind == OperationKind::Restore) {
        r.userDataFile = UserDataFileOf(model);
        // Restore also records its counters of users and of templates by index range.
        if (r.kind == OperationKind::Restore) {
            const RestoreCounters& c = model.userData.counters;
            r.userDataFile->restoreCounters = {c.users, c.templates0to9, c.templates10to14, c.templates15to19};
        }
    }
    const SiteBookWrite written = model.siteBook->Record(r);
    // A notice from the site book is passed on to the host; an empty notice means there is nothing
    // to tell.
    if (!written.notice.empty()) {
        host.SiteBookNotice(written.notice);
    }
}

void OperationContext::RecordSafetyBackup(const std::string& path, const UserDataOutcome& file,
                                          const std::string& takenBefore, std::int64_t startMs)
{
    // A separate Backup record, independent of siteBookRecord but taking its converter, technician
    // and program version. It is always recorded as Verified, with the unit as its only station.
    OperationRecord r;
    r.kind = OperationKind::Backup;
    r.startMs = startMs;
    r.endMs = WallMs(session.clock());
    r.converterId = siteBookRecord.converterId;
    r.technician = siteBookRecord.technician;
    r.programVersion = siteBookRecord.programVersion;
    r.outcome = OperationOutcome::Verified;
    r.found = StateOf(session.unit, session.modules, false);
    UserDataFileRecord record;
    record.path = path;
    std::error_code ec;
    record.sizeBytes = std::filesystem::file_size(path, ec);
    record.sha256 = FileSha256Hex(path).value_or("");
    record.format = file.format;
    record.users = file.users;
    record.templates = file.templates;
    record.takenBefore = takenBefore;
    r.userDataFile = std::move(record);
    const SiteBookWrite written = model.siteBook->Record(r);
    if (!written.notice.empty()) {
        host.SiteBookNotice(written.notice);
    }
}

std::int64_t WallMsOf(Clock& clock)
{
    // Gives callers outside this file the same millisecond value the site book records use.
    return WallMs(clock);
}

MainModel::Worker OperationWorker(UpdateHost& host, std::function<void(OperationContext&)> run)
{
    // Each call of the returned worker builds a fresh OperationContext, so the witness, the told
    // failures and the transfers start empty for each run. host is captured by reference and must
    // outlive the worker.
    return [&host, run = std::move(run)](MainModel& model, BusSession& session) {
        OperationContext context(model, host, session);
        run(context);
    };
}

void ResetDisplay(MainModel& model, UpdateHost& host)
{
    // The model hides the unit row and the scanned module rows before the host clears its own
    // display.
    model.infoEnabled = false;
    model.packageDescription.clear();
    model.Cells(kUnitRow).identityVisible = false;
    for (int row = 0; row < kScannedModuleRows; ++row) {
        model.Cells(row).identityVisible = false;
    }
    host.ResetDisplay();
}

MainModel::StartResult StartOnUserDataFile(MainModel& model, UpdateHost& host, const std::string& path, bool mode,
                                           void (*run)(OperationContext&))
{
    // The path is stored before the start, because the worker reads model.userDataPath.
    model.userDataPath = path;
    ResetDisplay(model, host);
    return model.StartOperation(mode, kToolAddress, OperationWorker(host, run));
}

void EndUserDataOperation(OperationContext& context, bool succeeded)
{
    // The user list in the model is emptied before End, whether the operation succeeded or failed.
    context.model.userData.EmptyUserList();
    context.End(succeeded);
}

}  // namespace quorfw
