/*
 * Takes a verified backup of the connected unit into the safety-backup store before an update or a
 * restore writes to it. It records that backup in the site book and prunes the stored backups,
 * holding back the last good one. It also estimates how long such a backup takes, using the first
 * backup the site book knows for the unit. For a unit's stored backups, it offers the first file
 * with a question saying when it was taken. SafetyBackupBeforeWrite resets
 * model.safetyBackupOutcome and leaves it Taken, Failed or WentOnWithout; only a true result lets
 * the caller write.
 */
#include "operations/SafetyBackup.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "base/LocalDateTime.h"
#include "base/Sha256.h"
#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "bus/BusSession.h"
#include "model/MainModel.h"
#include "operations/BackupOperation.h"
#include "operations/OperationContext.h"
#include "operations/UpdateEstimate.h"
#include "sitebook/SafetyBackupStore.h"
#include "userdata/RecordFormat.h"

namespace quorfw {

namespace {

// The last good backup of the unit before this one: the newest verified one the site book
// knows whose file is still as it was written. Retention never takes it.
std::vector<std::filesystem::path> LastGoodBackup(OperationContext& context, const std::string& serial)
{
    // Returns the first entry, in the book's order, whose file still hashes to its recorded
    // SHA-256. An entry with no recorded hash is passed over.
    for (const KnownBackup& backup : context.model.siteBook->KnownBackups({serial, {}, {}})) {
        if (!backup.file.sha256.empty() && FileSha256Hex(backup.file.path) == backup.file.sha256) {
            return {backup.file.path};
        }
    }
    return {};
}

}  // namespace

double EstimateSafetyBackup(OperationContext& context)
{
    const BusSession& session = context.session;
    std::size_t users = 0;
    std::size_t templates = 0;
    // With no serial, or no backup known for it, the estimate is for zero users and zero
    // templates.
    if (!session.unit.serial.empty()) {
        const std::vector<KnownBackup> known = context.model.siteBook->KnownBackups({session.unit.serial, {}, {}});
        if (!known.empty()) {
            users = known.front().file.users;
            templates = known.front().file.templates;
        }
    }
    return EstimateBackupSeconds(users, templates, UsesNewRecordFormat(session.unit.version), StationsOf(session),
                                 LineTiming{context.model.baudRate});
}

std::optional<StoredBackupChoice> NewestBackupChoice(const std::filesystem::path& store, const std::string& unitSerial,
                                                     SiteBookRecorder& book)
{
    // With no store or no serial there is nothing to look up, so nothing is offered.
    if (store.empty() || unitSerial.empty()) {
        return std::nullopt;
    }
    const std::vector<std::filesystem::path> stored = StoredSafetyBackups(store, unitSerial);
    if (stored.empty()) {
        return std::nullopt;
    }
    // The first path StoredSafetyBackups returns is the one offered.
    StoredBackupChoice choice{stored.front().string(), {}};
    WallClockTime when{};
    // The time the site book recorded for this path comes first. Failing that, the file's last
    // write time is converted from the file clock to system time. If that cannot be read either,
    // `when` stays default-constructed.
    if (const std::vector<KnownBackup> known = book.KnownBackups({{}, choice.path, {}}); !known.empty()) {
        when = WallClockTime{std::chrono::milliseconds(known.front().whenMs)};
    } else {
        std::error_code ec;
        const auto written = std::filesystem::last_write_time(stored.front(), ec);
        when =
            ec ? when : std::chrono::time_point_cast<WallClockTime::duration>(std::chrono::file_clock::to_sys(written));
    }
    choice.question = FormatUiString(kTextRestoreNewestChoice, unitSerial, FormatLocalDateTime(when));
    return choice;
}

const char* SafetyBackupWord(SafetyBackupFor what)
{
    // Any value other than Update gives "restore". The word goes into the new file's name and into
    // the site book record as the operation it was taken before.
    return what == SafetyBackupFor::Update ? "update" : "restore";
}

bool SafetyBackupBeforeWrite(OperationContext& context, SafetyBackupFor what)
{
    MainModel& model = context.model;
    const SafetyBackupSettings& settings = model.safetyBackup;
    SafetyBackupOutcome& outcome = model.safetyBackupOutcome;
    outcome = SafetyBackupOutcome{};
    // Disabled: the outcome stays reset and the write may go on.
    if (!settings.enabled) {
        return true;
    }
    const std::string serial = context.session.unit.serial;
    std::string failure;
    std::filesystem::path file;
    // A missing store and a folder that cannot be made both only set `failure`. They then take the
    // same logged, told-or-asked path as a backup that failed to verify.
    if (settings.store.empty()) {
        failure = LoadUiString(kTextSafetyBackupNoStore);
    } else {
        file = NewSafetyBackupFile(settings.store, serial, context.session.clock().WallTime(), SafetyBackupWord(what));
        std::string reason;
        if (!MakeUnitBackupFolder(settings.store, file.parent_path(), reason)) {
            failure = FormatUiString(kTextSafetyBackupFolderNotCreated, file.parent_path().string(), reason);
        }
    }
    if (failure.empty()) {
        // Looked up before the new backup is recorded, so the previous verified file is the one
        // held back from pruning.
        const std::vector<std::filesystem::path> lastGood = LastGoodBackup(context, serial);
        const std::string startText = FormatUiString(kTextSafetyBackupStart, file.string());
        context.LogText(kTextSafetyBackupStart, startText + "\n");
        context.ShowStatus(startText);
        // Taken before the backup runs, so the site book record carries the time the backup
        // started.
        const std::int64_t startMs = WallMsOf(context.session.clock());
        const VerifiedBackup taken = TakeVerifiedBackup(context, file.string());
        if (taken.verified) {
            outcome.state = SafetyBackupOutcome::State::Taken;
            outcome.path = file.string();
            outcome.users = taken.outcome.users;
            outcome.templates = taken.outcome.templates;
            context.LogText(kTextSafetyBackupTaken,
                            FormatUiString(kTextSafetyBackupTaken, outcome.path, outcome.users, outcome.templates) +
                                "\n");
            context.RecordSafetyBackup(outcome.path, taken.outcome, SafetyBackupWord(what), startMs);
            (void)PruneSafetyBackups(settings.store, serial, settings.kept, lastGood);
            return true;
        }
        failure = taken.failure;
        // A file that did not verify must never be taken for a backup of this unit.
        std::error_code ec;
        // The error_code overload keeps a missing or locked file from throwing; a failed removal
        // is ignored.
        std::filesystem::remove(file, ec);
    }
    outcome.state = SafetyBackupOutcome::State::Failed;
    outcome.failure = failure;
    const std::string text = FormatUiString(kTextSafetyBackupFailed, failure);
    context.LogText(kTextSafetyBackupFailed, text + "\n");
    // A closed session means the run was stopped, so the failure is logged but nothing is shown or
    // asked.
    if (!context.session.IsOpen()) {
        return false;  // stopped: nothing to ask
    }
    if (!settings.askOnFailure) {
        context.host.ShowMessage(kTextSafetyBackupFailed, text);
        return false;
    }
    // Yes lets the write go on without a backup, marked WentOnWithout. No leaves the state Failed
    // and refuses the write.
    if (context.host.Confirm(kTextSafetyBackupGoOn, text + "\n\n" + LoadUiString(kTextSafetyBackupGoOn))) {
        outcome.state = SafetyBackupOutcome::State::WentOnWithout;
        return true;
    }
    return false;
}

}  // namespace quorfw
