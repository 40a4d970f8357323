/*
 * Backs up the connected unit's user data. It reads module information, sends command 35, and
 * reads the user list and each user's announced templates from the modules. It then reads the unit
 * data blocks for the unit type and record format, writes the backup file and reads it back to
 * compare. BackupRun drives these steps on a BackupTarget that names the set, path and outcome to
 * fill. BackupWorker points it at the model's and goes through Run, which connects first and ends
 * the operation; TakeVerifiedBackup gives it a fresh set in quiet mode and calls Backup alone.
 */
#include "operations/BackupOperation.h"

#include <algorithm>
#include <optional>
#include <span>

#include "base/FileRead.h"
#include "base/AtomicFileWrite.h"
#include "base/UiStringIds.h"
#include "bus/BusSession.h"
#include "bus/CommandFrames.h"
#include "bus/DeviceTypes.h"
#include "bus/ModuleIdentity.h"
#include "model/GridRows.h"
#include "model/MainModel.h"
#include "operations/ExportOperation.h"
#include "operations/OperationContext.h"
#include "operations/UnitConnection.h"
#include "operations/UpdateEstimate.h"
#include "base/UiStrings.h"
#include "userdata/BackupComparison.h"
#include "userdata/BackupFile.h"
#include "userdata/DataBlockCommands.h"
#include "userdata/RecordFormat.h"
#include "userdata/TemplateCommands.h"
#include "userdata/TemplateSlots.h"
#include "userdata/UnitDataBlocks.h"
#include "userdata/UserDataSet.h"

namespace quorfw {

namespace {

// Command 35 to module slot 0 before the users are read.
constexpr std::uint32_t kCmd35DelayMs = 50;

// Module addresses per slot, handed to TemplateHolderSlot for every announced template slot.
std::array<std::uint32_t, BusSession::kModuleSlots> ModuleAddresses(const BusSession& session)
{
    std::array<std::uint32_t, BusSession::kModuleSlots> addresses{};
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        addresses[i] = session.modules[i].address;
    }
    return addresses;
}

// What one backup reads into and writes: the backup command's are the model's; the safety
// backup before a write has its own, so that the file a restore read stays in the model.
struct BackupTarget {
    // References: the run fills the caller's set and outcome directly, so the target must outlive
    // the run.
    UserDataSet& set;
    std::string path;
    UserDataOutcome& outcome;
    // The safety backup shows no message of its own: its caller says why it failed.
    bool quiet = false;
    // Filled by Fail only in quiet mode: the message text, a blank and the detail, with trailing
    // newlines removed.
    std::string failure;
};

class BackupRun {
public:
    BackupRun(OperationContext& ctx, BackupTarget& target) : ctx_(ctx), target_(target) {}

    void Run();
    [[nodiscard]] bool Backup();

private:
    void Fail(std::uint32_t id, const std::string& detail);
    void ReadModules();
    void SendCommand35();
    [[nodiscard]] bool ReadUsers();
    // The backup's estimate, once the user list says how many templates there are to read.
    void ShowEstimate(const UserListRead& users, std::size_t count);
    void ReadTemplates(USERDATAWITHFINGER& entry, bool newFormat, std::uint8_t userNumber);
    [[nodiscard]] bool ReadBlocks();
    [[nodiscard]] bool WriteAndVerify();
    void Progress(std::uint32_t percent);
    void End(bool succeeded);

    OperationContext& ctx_;
    BackupTarget& target_;
    bool newFormat_ = false;
};

void BackupRun::Run()
{
    // The outcome is reset first so it reports only this run.
    target_.outcome = UserDataOutcome{};
    const bool connected = ConnectToUnit(ctx_);
    if (!connected) {
        // A failed connection is shown and recorded here because Backup, and the Fail inside it,
        // are never reached.
        ctx_.Message(kTextBackupFailed);
        target_.outcome.message = kTextBackupFailed;
        End(false);
        return;
    }
    // Both paths out of Run call End once, with the backup's result.
    End(Backup());
}

void BackupRun::Fail(std::uint32_t id, const std::string& detail)
{
    target_.outcome.message = id;
    // Quiet mode shows nothing; the outcome still records the message id.
    if (target_.quiet) {
        target_.failure = LoadUiString(id) + (detail.empty() ? "" : " " + detail);
        while (!target_.failure.empty() && target_.failure.back() == '\n') {
            target_.failure.pop_back();
        }
        return;
    }
    // Without detail the plain message is shown; otherwise the detail goes on a new line below the
    // text.
    if (detail.empty()) {
        ctx_.Message(id);
    } else {
        ctx_.host.ShowMessage(id, LoadUiString(id) + "\n" + detail);
    }
}

bool BackupRun::Backup()
{
    BusSession& session = ctx_.session;
    // The unit version decides the record format, and with it the record type, slot count, block 2
    // size and backup format used below.
    newFormat_ = UsesNewRecordFormat(session.unit.version);
    // Units of the type with modules get the link key announced to all first; the result is not
    // checked.
    if (session.unit.type == kUnitTypeWithModules) {
        (void)session.AnnounceLinkKey(BusSession::kAnnounceAll);
    }
    ReadModules();
    SendCommand35();
    // Module reading and command 35 never fail the backup; a failed user list or data block gives
    // the same backup-failed message.
    if (!ReadUsers() || !ReadBlocks()) {
        Fail(kTextBackupFailed, {});
        return false;
    }
    Progress(99);
    // WriteAndVerify reports its own failure through Fail.
    if (!WriteAndVerify()) {
        return false;
    }
    if (!target_.quiet) {
        ctx_.Message(kTextBackupSaved);
    }
    // Set in quiet mode too, where no message is shown.
    target_.outcome.message = kTextBackupSaved;
    return true;
}

void BackupRun::ReadModules()
{
    BusSession& session = ctx_.session;
    for (std::size_t i = 0; i < CountedSlots(session); ++i) {
        // A module that answers gets its row shown with its type; one that does not is marked not
        // present.
        if (ReadModuleInfo(session, static_cast<std::uint8_t>(i))) {
            const int row = static_cast<int>(i);
            ctx_.ShowRow(row, true);
            ctx_.model.displayed.Row(row).type = session.modules[i].type;
        } else {
            session.modules[i].present = 0;
        }
    }
}

void BackupRun::SendCommand35()
{
    BusSession& session = ctx_.session;
    BusMessage request;
    FillCommand35Request(session.link, request, session.modules[0].address, Command35Form::Padded);
    // What the module does with it is its own affair; the answer is not looked at.
    (void)session.TransactTimed(request, 0, kCmd35DelayMs);
}

bool BackupRun::ReadUsers()
{
    BusSession& session = ctx_.session;
    UserDataSet& set = target_.set;
    // Progress shows 10 before the list and 50 after it, whether or not the list was read.
    Progress(10);
    UserListRead users;
    const bool read = ReadUserList(session, users);
    Progress(50);
    if (!read) {
        return false;
    }
    // Only the vector of the unit's record format is used.
    const std::size_t count = newFormat_ ? users.newRecords.size() : users.records.size();
    ShowEstimate(users, count);
    for (std::size_t i = 0; i < count; ++i) {
        // The users share 50 to 90 percent: with 4 users, user 2 shows 50 + 2 * 40 / 4 = 70.
        Progress(50 + static_cast<std::uint32_t>(i * 40 / count));
        USERDATAWITHFINGER entry;
        std::uint8_t userNumber = 0;
        if (newFormat_) {
            entry.recordNew = users.newRecords[i];
            userNumber = entry.recordNew.userNumber;
        } else {
            entry.record = users.records[i];
            userNumber = entry.record.userNumber;
        }
        ReadTemplates(entry, newFormat_, userNumber);
        // The user is added even when some of its templates could not be read.
        set.users.push_back(std::move(entry));
    }
    return true;
}

void BackupRun::ShowEstimate(const UserListRead& users, std::size_t count)
{
    // Counts the templates the records announce before any is read, so the estimate uses users,
    // templates, stations and baud rate.
    const unsigned slots = newFormat_ ? kTemplateSlots : kOlderFormatTemplateSlots;
    std::size_t templates = 0;
    for (std::size_t i = 0; i < count; ++i) {
        for (unsigned slot = 0; slot < slots; ++slot) {
            const bool announced =
                newFormat_ ? users.newRecords[i].HasTemplateInSlot(slot) : users.records[i].HasTemplateInSlot(slot);
            templates += announced ? 1 : 0;
        }
    }
    const double seconds =
        EstimateBackupSeconds(count, templates, newFormat_, StationsOf(ctx_.session), LineTiming{ctx_.model.baudRate});
    ctx_.host.SetStatusText(FormatUiString(kTextBackupEstimate, DurationText(seconds)));
}

void BackupRun::ReadTemplates(USERDATAWITHFINGER& entry, bool newFormat, std::uint8_t userNumber)
{
    BusSession& session = ctx_.session;
    const unsigned slots = newFormat ? kTemplateSlots : kOlderFormatTemplateSlots;
    const auto addresses = ModuleAddresses(session);
    for (unsigned slot = 0; slot < slots; ++slot) {
        const bool announced =
            newFormat ? entry.recordNew.HasTemplateInSlot(slot) : entry.record.HasTemplateInSlot(slot);
        if (!announced) {
            continue;
        }
        // A slot no module holds, or a read that fails, stays empty; the backup goes on.
        const std::optional<unsigned> holder = TemplateHolderSlot(slot, newFormat, addresses);
        // The older format packs user and slot: user 3, slot 2 gives (3 << 8) | (2 << 4) = 0x320;
        // the newer format may give no selector, which skips the slot.
        const std::optional<std::uint32_t> selector =
            newFormat ? TemplateSelector(userNumber, slot)
                      : std::optional<std::uint32_t>((std::uint32_t{userNumber} << 8) | (slot << 4));
        std::vector<std::uint8_t> bytes;
        if (!holder || !selector || !ReadTemplate(session, static_cast<std::uint8_t>(*holder), *selector, bytes)) {
            continue;
        }
        // A buffer MakeTemplateBuffer does not produce also leaves the slot empty.
        if (auto buffer = MakeTemplateBuffer(slot, bytes)) {
            entry.templates[slot] = std::move(*buffer);
        }
    }
}

bool BackupRun::ReadBlocks()
{
    BusSession& session = ctx_.session;
    UserDataSet& set = target_.set;
    // Each block goes into the set only once it was read whole.
    Progress(90);
    std::array<std::uint8_t, UnitBlock1.size> block1{};
    if (!ReadDataBlock(session, UnitBlock1.readSelector, block1)) {
        return false;
    }
    set.unitBlock1 = block1;
    Progress(92);
    // One buffer of the long size serves both formats; only its first block2Size bytes are read
    // and copied.
    std::array<std::uint8_t, kUnitBlock2LongSize> block2{};
    const std::size_t block2Size = newFormat_ ? kUnitBlock2LongSize : kUnitBlock2ShortSize;
    if (!ReadDataBlock(session, UnitBlock2.readSelector, std::span<std::uint8_t>(block2).first(block2Size))) {
        return false;
    }
    if (newFormat_) {
        std::copy_n(block2.begin(), kUnitBlock2LongSize, set.unitBlock2Long.begin());
    } else {
        std::copy_n(block2.begin(), kUnitBlock2ShortSize, set.unitBlock2Short.begin());
    }
    Progress(94);
    std::array<std::uint8_t, UnitBlock3.size> block3{};
    if (!ReadDataBlock(session, UnitBlock3.readSelector, block3)) {
        return false;
    }
    set.unitBlock3 = block3;
    // Blocks a unit of another type does not have go into the file as zeros, never as
    // whatever an earlier operation left in the set.
    set.ZeroUnitType3Blocks();
    // Block 4 is read only on units of the type with modules; block 9 and the page area only when
    // those also use the newer format.
    if (session.unit.type != kUnitTypeWithModules) {
        return true;
    }
    Progress(96);
    std::array<std::uint8_t, UnitBlock4.size> block4{};
    if (!ReadDataBlock(session, UnitBlock4.readSelector, block4)) {
        return false;
    }
    set.unitBlock4 = block4;
    if (!newFormat_) {
        return true;
    }
    Progress(98);
    std::array<std::uint8_t, UnitBlock9.size> block9{};
    if (!ReadDataBlock(session, UnitBlock9.readSelector, block9)) {
        return false;
    }
    set.unitBlock9 = block9;
    Progress(98);
    std::array<std::uint8_t, kPageAreaSize> pageArea{};
    if (!ReadPageArea(session, pageArea)) {
        return false;
    }
    // The page area is stored as block 10.
    set.unitBlock10 = pageArea;
    return true;
}

bool BackupRun::WriteAndVerify()
{
    UserDataSet& set = target_.set;
    UserDataOutcome& outcome = target_.outcome;
    const std::string& path = target_.path;
    // One format value serves the write, the comparison and the outcome.
    const std::uint8_t format = BackupFormatFor(newFormat_);
    // A failed write is logged with its reason and reported with that detail, quiet or not.
    if (const FileWriteResult written = WriteBackupFile(path, set, format); !written) {
        ctx_.LogText(kTextBackupFileNotCreated, LoadUiString(kTextBackupFileNotCreated) + " " + written.failure + "\n");
        Fail(kTextBackupFileNotCreated, written.failure);
        return false;
    }
    // A technician must not leave with a file that would not restore what the unit holds.
    // Read back without a trace: "Backup.log" records what a restore read.
    // Standard output cannot be read back: the bytes it was given are checked instead.
    UserDataSet readBack;
    const bool toStandardOutput = IsStandardOutput(path);
    // A file is read back from disk; for standard output the bytes are rebuilt from the set with
    // the same format and parsed instead.
    const FileReadResult file = toStandardOutput ? FileReadResult{} : ReadWholeFile(path);
    const std::vector<std::uint8_t> sent =
        toStandardOutput ? BackupFileBytes(set, format) : std::vector<std::uint8_t>{};
    const std::span<const std::uint8_t> bytes =
        toStandardOutput ? std::span<const std::uint8_t>(sent)
                         : std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(file.bytes.data()),
                                                         file.bytes.size());
    std::optional<std::string> difference;
    // A file that cannot be read, or a parse that does not end in Read, counts as a difference
    // without comparing.
    if ((!toStandardOutput && !file) ||
        ReadBackupBytes(bytes, newFormat_, readBack, {}).outcome != BackupReadOutcome::Read) {
        difference = "the file cannot be read back";
    } else {
        difference = BackupDifference(set, readBack, format);
    }
    if (difference) {
        ctx_.LogText(kTextBackupNotVerified, LoadUiString(kTextBackupNotVerified) + " " + *difference + "\n");
        // Only the quiet caller gets the difference as detail; otherwise it appears in the log
        // alone.
        Fail(kTextBackupNotVerified, target_.quiet ? *difference : std::string());
        return false;
    }
    outcome.format = format;
    // The counts come from the set read back, so they describe the verified file.
    for (const USERDATAWITHFINGER& user : readBack.users) {
        ++outcome.users;
        outcome.templates += user.TemplatesInSlots(0, kTemplateSlots - 1);
    }
    return true;
}

void BackupRun::Progress(std::uint32_t percent)
{
    ctx_.host.SetProgress(percent);
}

void BackupRun::End(bool succeeded)
{
    EndUserDataOperation(ctx_, succeeded);
}

}  // namespace

void BackupWorker(OperationContext& context)
{
    // The site book record's kind is set before either path: export with the operation mode set,
    // backup otherwise.
    context.siteBookRecord.kind = context.model.operationMode ? OperationKind::Export : OperationKind::Backup;
    if (context.model.operationMode) {
        RunExport(context);
        return;
    }
    // The model's set, path and outcome, with messages shown.
    BackupTarget target{context.model.userData, context.model.userDataPath, context.model.userDataOutcome, false, {}};
    BackupRun(context, target).Run();
}

VerifiedBackup TakeVerifiedBackup(OperationContext& context, const std::string& path)
{
    UserDataSet set;
    VerifiedBackup taken;
    // A fresh set leaves the model's user data as it was; quiet mode keeps messages back and
    // returns the reason in failure.
    BackupTarget target{set, path, taken.outcome, true, {}};
    // Backup, not Run: no connection is made and End is not called here.
    taken.verified = BackupRun(context, target).Backup();
    taken.failure = std::move(target.failure);
    return taken;
}

MainModel::StartResult StartBackup(MainModel& model, UpdateHost& host, const std::string& path)
{
    return StartOnUserDataFile(model, host, path, false, BackupWorker);
}

}  // namespace quorfw
