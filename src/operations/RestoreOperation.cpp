#include "operations/RestoreOperation.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/LittleEndian.h"
#include "base/LocalDateTime.h"
#include "base/Sha256.h"
#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "bus/Broadcasts.h"
#include "bus/BusDiscovery.h"
#include "bus/BusSession.h"
#include "bus/CouplingCode.h"
#include "bus/ModuleIdentity.h"
#include "model/MainModel.h"
#include "operations/OperationContext.h"
#include "operations/SafetyBackup.h"
#include "operations/UnitConnection.h"
#include "operations/UpdateEstimate.h"
#include "userdata/BackupFile.h"
#include "userdata/DataBlockCommands.h"
#include "userdata/RecordFormat.h"
#include "userdata/TemplateCommands.h"
#include "userdata/TemplateSlots.h"
#include "userdata/UnitDataBlocks.h"
#include "userdata/UserDataSet.h"

namespace quorfw {

namespace {

// A batch of user records goes out once it holds more than this many bytes.
constexpr std::size_t kUserBatchBytes = 300;
// After the modules restart: five pauses, a progress step after each.
constexpr std::uint32_t kRestartPauses = 5;
constexpr std::uint32_t kRestartPauseMs = 2000;
constexpr std::uint32_t kResyncPauseMs = 1000;
// The pauses are slept in slices, so that a stop (session state closed) ends them early
// instead of holding the window's bounded wait for ten seconds.
constexpr std::uint32_t kPauseSliceMs = 100;

constexpr std::uint32_t kMaskGroupBits = 0x7;

void PauseUnlessClosed(BusSession& session, std::uint32_t ms)
{
    while (ms > 0 && session.IsOpen()) {
        const std::uint32_t slice = std::min(ms, kPauseSliceMs);
        session.clock().SleepMs(slice);
        ms -= slice;
    }
}

// The selector a template of a user of this file goes out under.
std::uint32_t RestoreSelector(const USERDATAWITHFINGER& user, std::uint8_t fileFormat, unsigned slot)
{
    if (fileFormat == kBackupFormatNewer) {
        return *TemplateSelector(user.recordNew.userNumber, slot);
    }
    return (std::uint32_t{user.record.userNumber} << 8) | (slot << 4);
}

class RestoreRun {
public:
    explicit RestoreRun(OperationContext& ctx) : ctx_(ctx) {}

    void Run();

private:
    enum class FileRead { Read, Failed, EndSilently };

    [[nodiscard]] bool FileAsRecorded();
    [[nodiscard]] bool AgreeToOtherUnit();
    void ReadUnitUserCount();
    [[nodiscard]] FileRead ReadFile();
    void ShowEstimate();
    [[nodiscard]] bool ConfirmWrite();
    void CountAndCleanUp();
    [[nodiscard]] bool WriteBlocks();
    [[nodiscard]] bool WriteUserRecords();
    [[nodiscard]] bool SendUserBatch(std::vector<USERDATARECORD>& older, std::vector<USERDATARECORDNEW>& newer);
    void RestartModules();
    [[nodiscard]] bool WriteTemplates();
    [[nodiscard]] bool WriteOneTemplate(std::uint32_t selector, const TemplateBuffer& buffer);
    void Progress(std::uint32_t percent);
    void End(bool succeeded, bool showOutcome);

    OperationContext& ctx_;
    bool unitNewFormat_ = false;
    std::uint8_t fileFormat_ = 0;
    // The file was refused for its format, before anything was sent.
    bool fileRefused_ = false;
    // A write has gone out to the unit: from here on it may hold part of the file.
    bool writeStarted_ = false;
    // The site book's backup of this file (same path or same SHA-256), when it knows one.
    std::optional<KnownBackup> known_;
};

void RestoreRun::Run()
{
    MainModel& model = ctx_.model;
    UserDataSet& set = model.userData;
    BusSession& session = ctx_.session;
    model.userDataOutcome = UserDataOutcome{};
    set.counters = RestoreCounters{};
    set.EmptyUserList();

    const bool connected = ConnectToUnit(
        ctx_, [this] { Progress(5); }, [this] { Progress(10); });
    if (!connected) {
        End(false, true);
        return;
    }
    unitNewFormat_ = UsesNewRecordFormat(ReadLe32(&session.unitInformation[kUnitInfoVersionOffset]));
    if (!FileAsRecorded()) {
        End(false, false);
        return;
    }
    ReadUnitUserCount();
    const FileRead read = ReadFile();
    if (read != FileRead::Read) {
        // A refused file is told with what it means for the unit: nothing was written.
        End(false, read == FileRead::Failed);
        return;
    }
    CountAndCleanUp();
    ShowEstimate();
    if (!AgreeToOtherUnit() || !ConfirmWrite()) {
        model.userDataOutcome.cancelled = true;
        End(false, false);
        return;
    }
    if (!SafetyBackupBeforeWrite(ctx_, SafetyBackupFor::Restore)) {
        model.userDataOutcome.message = kTextSafetyBackupFailed;
        End(false, false);
        return;
    }
    const bool ok = WriteBlocks() && WriteUserRecords() && WriteTemplates();
    End(ok, true);
}

// A file the site book knows must be the file it recorded: one cut short or changed since
// would restore something else than the backup it claims to be. Refused before anything is
// read into the unit.
bool RestoreRun::FileAsRecorded()
{
    MainModel& model = ctx_.model;
    const std::optional<std::string> sha = FileSha256Hex(model.userDataPath);
    if (!sha) {
        return true;  // the file read says why it cannot be opened
    }
    const std::vector<KnownBackup> byPath = model.siteBook->KnownBackups({{}, model.userDataPath, {}});
    if (!byPath.empty() && byPath.front().file.sha256 != *sha) {
        const std::string text =
            FormatUiString(kTextRestoreFileChanged, model.userDataPath, byPath.front().file.sha256, *sha);
        ctx_.LogText(kTextRestoreFileChanged, text + "\n");
        ctx_.host.ShowMessage(kTextRestoreFileChanged, text);
        model.userDataOutcome.message = kTextRestoreFileChanged;
        return false;
    }
    if (!byPath.empty()) {
        known_ = byPath.front();
    } else if (const std::vector<KnownBackup> bySha = model.siteBook->KnownBackups({{}, {}, *sha}); !bySha.empty()) {
        known_ = bySha.front();
    }
    return true;
}

// A backup of another unit overwrites this one's users with those of the other: asked first.
bool RestoreRun::AgreeToOtherUnit()
{
    const std::string& connected = ctx_.session.unit.serial;
    if (!known_ || known_->unitSerial.empty() || connected.empty() || known_->unitSerial == connected) {
        return true;
    }
    return ctx_.host.Confirm(kTextRestoreOtherUnit,
                             FormatUiString(kTextRestoreOtherUnit, known_->unitSerial, connected));
}

void RestoreRun::ReadUnitUserCount()
{
    UserListRead current;
    if (ReadUserList(ctx_.session, current)) {
        ctx_.model.userDataOutcome.unitUsers = static_cast<int>(current.records.size() + current.newRecords.size());
    }
}

// What the file holds beside what the unit holds now, before anything is overwritten.
bool RestoreRun::ConfirmWrite()
{
    UserDataOutcome& outcome = ctx_.model.userDataOutcome;
    const RestoreCounters& counters = ctx_.model.userData.counters;
    outcome.format = fileFormat_;
    outcome.users = counters.users;
    outcome.templates = counters.templates0to9 + counters.templates10to14 + counters.templates15to19;
    const std::string contents =
        outcome.unitUsers >= 0
            ? FormatUiString(kTextRestoreFileAndUnit, int{outcome.format}, outcome.users, outcome.templates,
                             outcome.unitUsers)
            : FormatUiString(kTextRestoreFileUnitUnknown, int{outcome.format}, outcome.users, outcome.templates);
    std::string recorded;
    if (known_) {
        const WallClockTime when{std::chrono::milliseconds(known_->whenMs)};
        recorded = FormatUiString(kTextRestoreFileKnown, known_->unitSerial, FormatLocalDateTime(when),
                                  known_->file.users, known_->file.templates) +
                   "\n\n";
    }
    return ctx_.host.Confirm(kTextRestoreConfirm, LoadUiString(kTextRestoreConfirm) + "\n\n" + recorded + contents);
}

RestoreRun::FileRead RestoreRun::ReadFile()
{
    MainModel& model = ctx_.model;
    const BackupReadResult result =
        ReadBackupFile(model.userDataPath, unitNewFormat_, model.userData, {}, ctx_.FileFailures());
    fileFormat_ = result.formatByte;
    switch (result.outcome) {
    case BackupReadOutcome::Read:
        return FileRead::Read;
    case BackupReadOutcome::CannotOpen:
        ctx_.host.ShowMessage(kMessageOwnText, "Internal Error: Error opening file '" + model.userDataPath + "' (rb)");
        return FileRead::EndSilently;
    case BackupReadOutcome::NewerFileForOlderUnit:
        return FileRead::EndSilently;
    case BackupReadOutcome::FormatError:
        break;
    }
    // Told at the end, with what it means for the unit: nothing has been written.
    fileRefused_ = true;
    return FileRead::Failed;
}

void RestoreRun::ShowEstimate()
{
    const UserDataSet& set = ctx_.model.userData;
    const std::size_t templates =
        set.counters.templates0to9 + set.counters.templates10to14 + set.counters.templates15to19;
    const double seconds = EstimateRestoreSeconds(set.counters.users, templates, unitNewFormat_,
                                                  StationsOf(ctx_.session), LineTiming{ctx_.model.baudRate});
    ctx_.host.SetStatusText(FormatUiString(kTextRestoreEstimate, DurationText(seconds)));
}

void RestoreRun::CountAndCleanUp()
{
    UserDataSet& set = ctx_.model.userData;
    const unsigned slots = TemplateSlotCount(fileFormat_);
    for (USERDATAWITHFINGER& user : set.users) {
        ++set.counters.users;
        USERDATAWITHFINGER cleaned = user;
        unsigned present0to9 = 0;
        for (unsigned slot = 0; slot < slots; ++slot) {
            if (!user.templates[slot].empty()) {
                if (slot < 10) {
                    ++set.counters.templates0to9;
                    ++present0to9;
                } else if (slot < 15) {
                    ++set.counters.templates10to14;
                } else {
                    ++set.counters.templates15to19;
                }
            } else if (slot < USERDATARECORD::kMaskSlots) {
                // The unit must not announce a finger whose template is not coming.
                const std::uint32_t group = kMaskGroupBits << (3 * slot);
                cleaned.recordNew.templateMask &= ~group;
                if (fileFormat_ == kBackupFormatOlder) {
                    cleaned.record.templateMask &= ~group;
                }
            }
        }
        const std::uint32_t mask =
            fileFormat_ == kBackupFormatNewer ? user.recordNew.templateMask : user.record.templateMask;
        unsigned announced0to9 = 0;
        for (unsigned slot = 0; slot < USERDATARECORD::kMaskSlots; ++slot) {
            announced0to9 += MaskHasSlot(mask, slot) ? 1 : 0;
        }
        if (announced0to9 != present0to9) {
            user = std::move(cleaned);
        }
    }
}

bool RestoreRun::WriteBlocks()
{
    BusSession& session = ctx_.session;
    const UserDataSet& set = ctx_.model.userData;
    Progress(15);
    writeStarted_ = true;
    if (!WriteDataBlock(session, UnitBlock1.writeSelector, set.unitBlock1)) {
        return false;
    }
    Progress(20);
    const std::span<const std::uint8_t> block2 = unitNewFormat_ ? std::span<const std::uint8_t>(set.unitBlock2Long)
                                                                : std::span<const std::uint8_t>(set.unitBlock2Short);
    if (!WriteDataBlock(session, UnitBlock2.writeSelector, block2)) {
        return false;
    }
    Progress(23);
    if (!WriteDataBlock(session, UnitBlock3.writeSelector, set.unitBlock3)) {
        return false;
    }
    Progress(27);
    if (!WriteDataBlock(session, UnitBlock4.writeSelector, set.unitBlock4)) {
        return false;
    }
    Progress(30);
    if (fileFormat_ != kBackupFormatNewer) {
        return true;
    }
    if (!WriteDataBlock(session, UnitBlock9.writeSelector, set.unitBlock9)) {
        return false;
    }
    Progress(30);
    if (!WritePageArea(session, set.unitBlock10)) {
        return false;
    }
    Progress(30);
    return true;
}

bool RestoreRun::SendUserBatch(std::vector<USERDATARECORD>& older, std::vector<USERDATARECORDNEW>& newer)
{
    const bool sent = unitNewFormat_ ? WriteUsers(ctx_.session, newer) : WriteUsers(ctx_.session, older);
    older.clear();
    newer.clear();
    return sent;
}

bool RestoreRun::WriteUserRecords()
{
    const std::vector<USERDATAWITHFINGER>& users = ctx_.model.userData.users;
    const std::size_t recordBytes = unitNewFormat_ ? USERDATARECORDNEW::kSize : USERDATARECORD::kSize;
    std::vector<USERDATARECORD> older;
    std::vector<USERDATARECORDNEW> newer;
    for (std::size_t i = 0; i < users.size(); ++i) {
        Progress(30 + static_cast<std::uint32_t>(20 * i / users.size()));
        if (unitNewFormat_) {
            newer.push_back(users[i].recordNew);
        } else {
            older.push_back(users[i].record);
        }
        if ((older.size() + newer.size()) * recordBytes > kUserBatchBytes && !SendUserBatch(older, newer)) {
            return false;
        }
    }
    // The last batch goes out even when it is empty: it tells the unit the list is complete.
    return SendUserBatch(older, newer);
}

void RestoreRun::RestartModules()
{
    BusSession& session = ctx_.session;
    RestartAllModules(session);
    for (std::uint32_t pause = 1; pause <= kRestartPauses; ++pause) {
        PauseUnlessClosed(session, kRestartPauseMs);
        Progress(50 + pause);
    }
    // Whatever these find, the templates go to the modules the unit listed.
    (void)ScanBus(session);
    PauseUnlessClosed(session, kResyncPauseMs);
    (void)session.AnnounceLinkKey(BusSession::kAnnounceAll);
    PauseUnlessClosed(session, kResyncPauseMs);
    BroadcastCommand35(session);
    (void)WriteCouplingCode(session);
}

bool RestoreRun::WriteOneTemplate(std::uint32_t selector, const TemplateBuffer& buffer)
{
    // The length in the buffer's head says how much of it is the template.
    const std::span<const std::uint8_t> data = TemplateData(buffer);
    const std::size_t total = TemplateBufferLength(buffer);
    const std::size_t length =
        std::min(data.size(), total > kTemplateBufferHeadSize ? total - kTemplateBufferHeadSize : 0);
    for (std::size_t offset = 0, part = 0; offset < length; offset += kTemplatePartBytes, ++part) {
        const std::size_t size = std::min(kTemplatePartBytes, length - offset);
        if (!WriteTemplate(ctx_.session, selector, static_cast<std::uint32_t>(part), data.subspan(offset, size))) {
            return false;
        }
    }
    return true;
}

bool RestoreRun::WriteTemplates()
{
    std::vector<USERDATAWITHFINGER>& users = ctx_.model.userData.users;
    RestartModules();
    // A stopped restore has not written the templates, even where no module was left to
    // send them to (a template no module fits is sent nowhere): it must not end as done.
    if (!ctx_.session.IsOpen()) {
        return false;
    }
    const unsigned slots = TemplateSlotCount(fileFormat_);
    for (std::size_t i = 0; i < users.size(); ++i) {
        Progress(55 + static_cast<std::uint32_t>(i * 45 / users.size()));
        for (unsigned slot = 0; slot < slots; ++slot) {
            TemplateBuffer& buffer = users[i].templates[slot];
            if (buffer.empty()) {
                continue;
            }
            if (!WriteOneTemplate(RestoreSelector(users[i], fileFormat_, slot), buffer)) {
                return false;
            }
            TemplateBuffer{}.swap(buffer);
        }
    }
    ctx_.model.userData.EmptyUserList();
    return ctx_.session.IsOpen();
}

void RestoreRun::Progress(std::uint32_t percent)
{
    ctx_.host.SetProgress(percent);
}

void RestoreRun::End(bool succeeded, bool showOutcome)
{
    MainModel& model = ctx_.model;
    const RestoreCounters& counters = model.userData.counters;
    if (showOutcome && succeeded) {
        ctx_.host.ShowMessage(kTextRestoreDone, FormatUiString(kTextRestoreDone, counters.users, counters.templates0to9,
                                                               counters.templates10to14, counters.templates15to19));
        model.userDataOutcome.message = kTextRestoreDone;
    } else if (showOutcome) {
        // "Written in part" only when something was; otherwise the unit is as it was.
        const std::uint32_t message = writeStarted_  ? kTextRestoreFailed
                                      : fileRefused_ ? kTextBackupFileRefused
                                                     : kTextRestoreFailedUnchanged;
        ctx_.Message(message);
        model.userDataOutcome.message = message;
    }
    EndUserDataOperation(ctx_, succeeded);
}

}  // namespace

void RestoreWorker(OperationContext& context)
{
    context.siteBookRecord.kind = OperationKind::Restore;
    RestoreRun(context).Run();
}

MainModel::StartResult StartRestore(MainModel& model, UpdateHost& host, const std::string& path)
{
    return StartOnUserDataFile(model, host, path, false, RestoreWorker);
}

}  // namespace quorfw
