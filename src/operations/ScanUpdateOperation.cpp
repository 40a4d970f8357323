#include "operations/ScanUpdateOperation.h"

#include "packages/PackageFolder.h"

#include <algorithm>
#include <optional>
#include <string>

#include "base/LittleEndian.h"
#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "bus/BusCommandCodes.h"
#include "bus/BusSession.h"
#include "bus/CommandFrames.h"
#include "bus/DeviceTypes.h"
#include "bus/ModuleIdentity.h"
#include "model/GridRows.h"
#include "model/MainModel.h"
#include "model/PackageAvailability.h"
#include "model/PackageSelector.h"
#include "operations/OperationContext.h"
#include "operations/SafetyBackup.h"
#include "operations/UnitConnection.h"
#include "operations/UpdateEstimate.h"
#include "operations/UpdateProgramming.h"
#include "packages/VersionNumber.h"
#include "programming/SettingsMerge.h"

namespace quorfw {

namespace {

// A unit of a type with a module of its own has none behind it with this kind code.
constexpr std::uint8_t kNoSingleModuleKindCode = 10;

// The serial number as the information block carries it: 14 8-bit characters, up to a 0.
std::string SerialFromInformation(const ModuleInfo& slot)
{
    const auto* first = slot.information.data() + kModuleInfoSerialOffset;
    const auto* last = std::find(first, first + ModuleInfo::kSerialChars, std::uint8_t{0});
    return std::string(first, last);
}

// The module settings the update writes back after the restart, as the information block
// holds them.
bool SameSettings(const ModuleInfo& shown, const ModuleInfo& found)
{
    for (const std::size_t offset :
         {infofield::kParameter208, infofield::kParameter218, infofield::kParameter256, infofield::kParameter270}) {
        if (shown.information[offset] != found.information[offset]) {
            return false;
        }
    }
    const auto word = [](const ModuleInfo& m) { return ReadLe32(&m.information[infofield::kParameter112]); };
    return word(shown) == word(found);
}

bool SameStation(const ModuleInfo& shown, const ModuleInfo& found)
{
    return found.present != 0 && found.address == shown.address && found.type == shown.type &&
           found.serial == shown.serial && found.version == shown.version && SameSettings(shown, found);
}

// An update programs what the user saw, so the scan before it must find exactly that again:
// the unit, and every module shown at the same address with the same type, serial number
// and version, and the same settings to write back. An answer damaged on the bus can pass its
// 8-bit checksum; a station read differently by the two scans is not taken to be the one
// that was shown.
bool SameStations(const DisplayedInstallation& shown, const BusSession& session)
{
    if ((shown.unit.present != 0) != (session.unit.present != 0) ||
        (shown.unit.present != 0 && !SameStation(shown.unit, session.unit))) {
        return false;
    }
    const std::int32_t rows = std::clamp<std::int32_t>(shown.moduleCount, 0, BusSession::kModuleSlots);
    for (std::int32_t row = 0; row < rows; ++row) {
        const ModuleInfo& module = shown.modules[static_cast<std::size_t>(row)];
        if (module.present == 0) {
            continue;
        }
        const bool found = std::any_of(session.modules.begin(), session.modules.end(),
                                       [&](const ModuleInfo& slot) { return SameStation(module, slot); });
        if (!found) {
            return false;
        }
    }
    return true;
}

int StationsFound(const BusSession& session)
{
    int found = session.unit.present != 0 ? 1 : 0;
    for (std::size_t i = 0; i < CountedSlots(session); ++i) {
        found += session.modules[i].present != 0 ? 1 : 0;
    }
    return found;
}

class ScanRun {
public:
    explicit ScanRun(OperationContext& ctx) : ctx_(ctx) {}

    void Run();

private:
    [[nodiscard]] bool ReadUnit();
    [[nodiscard]] bool ReadModules();
    void ChoosePackage(bool sameInstallation);
    void ShowInstallation();
    void EstimateUpdate();
    void SendHold();
    void End(bool succeeded);
    void EndUpdate(bool noStepFailed);
    void EndNothingToDo();
    void Finish(bool succeeded);

    void ClearSessionInstallation();
    void SetWorkingPackage(int itemData);
    void TellNoPackages();

    OperationContext& ctx_;
    UpdateFile working_;
    // The bus was read to the end and no package fits what it holds.
    bool noPackageFits_ = false;
};

void ScanRun::Run()
{
    MainModel& model = ctx_.model;
    BusSession& session = ctx_.session;

    ctx_.Step(kTextScanStart);
    if (model.operationMode) {
        model.updateOutcome = UpdateOutcome{};
    }
    if (model.packages.empty()) {
        TellNoPackages();
    }
    working_ = UpdateFile{};
    model.selectorsEnabled = false;
    ctx_.host.EnableSelectors(false);
    if (model.SelectedItemData() >= 0) {
        model.rememberedSelection = model.selectorIndex;
        SetWorkingPackage(model.SelectedItemData());
    }
    ClearSessionInstallation();
    // What the user saw, before this scan writes into the display.
    const DisplayedInstallation shown = model.displayed;

    bool scanOk = FindUnit(ctx_);
    if (!model.operationMode) {
        model.displayed.Clear();
    }
    if (scanOk) {
        ctx_.host.SetStatusText(LoadUiString(kTextScanReading));
        scanOk = session.AnnounceLinkKey(BusSession::kAnnounceAll);
    }
    if (scanOk && session.unit.present != 0) {
        scanOk = Identify(session, kIdentifyUnit);
    }
    if (scanOk && session.unit.present != 0) {
        scanOk = ReadUnit();
    }
    if (scanOk) {
        scanOk = ReadModules();
    }
    model.displayed.CopyUnitFrom(session);
    if (!scanOk) {
        if (noPackageFits_) {
            ctx_.host.ScanRead(false);
        }
        End(false);
        return;
    }

    // The comparison of the unit rows holds by now in any case, and module rows are compared
    // by address only; an update also compares the stations themselves.
    const bool sameInstallation =
        SameInstallation(model, session) && (!model.operationMode || SameStations(shown, session));
    ChoosePackage(sameInstallation);
    ShowInstallation();
    EstimateUpdate();

    if (!model.operationMode) {
        if (session.unit.present != 0) {
            SendHold();
        }
        ctx_.host.SetStatusText(FormatUiString(kTextScanEnded, StationsFound(session)));
        // The rows are known before the closing wait (End): shown now, not 2 s later.
        ctx_.host.ScanRead(true);
        End(true);
        return;
    }
    if (!sameInstallation) {
        // The bus holds another installation than the one the user chose from (a station
        // exchanged, or one that did not answer this time): show it, program nothing, and
        // do not call that a completed update.
        ctx_.Log(kTextInstallationChanged);
        End(false);
        return;
    }
    if (!model.displayed.AnyUpdateOffered()) {
        // The installation is the one shown, but this scan marks nothing to program (the
        // package list changed in between): no steps to count, and no success to claim.
        EndNothingToDo();
        return;
    }
    ctx_.RecordPackage(working_);
    int stepsBefore = 0;
    if (model.safetyBackup.enabled) {
        // The backup is the run's first step: counted before anything is programmed.
        stepsBefore = 1;
        ctx_.host.ShowSteps(1, 1 + CountUpdateSteps(ctx_));
        if (!SafetyBackupBeforeWrite(ctx_, SafetyBackupFor::Update)) {
            // Nothing was programmed; the user was told why (or said no to going on).
            Finish(false);
            return;
        }
        ctx_.host.SetProgress(0);
    }
    EndUpdate(ProgramUpdate(ctx_, working_, stepsBefore));
}

bool ScanRun::ReadUnit()
{
    BusSession& session = ctx_.session;
    ctx_.ShowRow(kUnitRow, true);
    if (session.unit.recognised != 0) {
        // A known unit family speaks for itself; its modules are not read here.
        for (ModuleInfo& slot : session.modules) {
            slot = ModuleInfo{};
        }
        session.moduleCount = 0;
        return true;
    }
    bool ok = ReadModuleInfo(session, kUnitInformationSlot);
    if (ok && session.unit.type == kUnitTypeWiegand) {
        ok = ReadModuleInfo(session, kUnitExtraSlot);
    }
    if (session.moduleCount == 0) {
        session.moduleCount =
            static_cast<std::int32_t>(std::count_if(session.modules.begin(), session.modules.end(),
                                                    [](const ModuleInfo& slot) { return slot.present != 0; }));
    }
    return ok;
}

bool ScanRun::ReadModules()
{
    MainModel& model = ctx_.model;
    BusSession& session = ctx_.session;
    const bool unitPresent = session.unit.present != 0;

    if (session.unit.type == kUnitTypeWithModules) {
        (void)session.AnnounceLinkKey(BusSession::kAnnounceAll);
    }
    if (!unitPresent || session.unit.type == kUnitTypeWithModules) {
        for (std::size_t i = 0; i < CountedSlots(session); ++i) {
            ModuleInfo& slot = session.modules[i];
            if (slot.present == 0) {
                continue;
            }
            if (ReadModuleInfo(session, static_cast<std::uint8_t>(i))) {
                const int row = static_cast<int>(i);
                ctx_.ShowRow(row, true);
                model.displayed.Row(row).type = slot.type;
                model.displayed.Row(row).serial = SerialFromInformation(slot);
            } else {
                slot.present = 0;
            }
        }
    }

    bool ok = true;
    const std::uint32_t unitType = session.unit.type;
    const bool singleModuleType = std::find(kUnitTypesWithOwnModule.begin(), kUnitTypesWithOwnModule.end(), unitType) !=
                                  kUnitTypesWithOwnModule.end();
    if (session.unit.recognised == 0 && singleModuleType &&
        session.unitInformation[kUnitKindCodeOffset] != kNoSingleModuleKindCode) {
        session.moduleCount = 1;
        ok = session.AnnounceLinkKey(BusSession::kAnnounceAll);
        if (ok) {
            (void)ReadModuleInfo(session, 0);
            ctx_.ShowRow(0, true);
        }
    }
    if (ok) {
        ok = FillPackageSelector(model, ctx_.host, session);
        // The scan fails for want of a package: its last log entry (and with it the site
        // book's record of the scan) says so, rather than what the scan read last.
        if (!ok) {
            const std::string text = FormatUiString(kTextNoPackageFits, model.packageFolder);
            ctx_.LogText(kTextNoPackageFits, text);
            ctx_.ShowStatus(text);
        }
        noPackageFits_ = !ok;
    }
    return ok;
}

// Nothing can be offered: say why and where, in the log and the status bar, rather than
// leave the user with an empty selector.
void ScanRun::TellNoPackages()
{
    const std::string& folder = ctx_.model.packageFolder;
    const PackageFolderRead read = ReadPackageFolder(folder);
    const std::uint32_t id = read.failure.empty() ? kTextPackageFolderEmpty : kTextPackageFolderUnreadable;
    const std::string text = read.failure.empty() ? FormatUiString(kTextPackageFolderEmpty, folder)
                                                  : FormatUiString(kTextPackageFolderUnreadable, folder, read.failure);
    ctx_.LogText(id, text);
    ctx_.ShowStatus(text);
}

void ScanRun::SetWorkingPackage(int itemData)
{
    const UpdateFile* package = ctx_.model.PackageOfItem(itemData);
    if (package != nullptr) {
        working_ = *package;
    } else {
        working_.Clear();
    }
}

void ScanRun::ChoosePackage(bool sameInstallation)
{
    MainModel& model = ctx_.model;
    const int entries = static_cast<int>(model.selector.size());
    const int remembered = model.rememberedSelection;
    // A remembered entry the selector no longer has falls back to the last one as well.
    const int index = sameInstallation && remembered >= 0 && remembered < entries ? remembered : entries - 1;
    model.selectorIndex = index;
    ctx_.host.SelectPackage(index);
    SetWorkingPackage(model.SelectedItemData());
    model.rememberedSelection = index;
}

void ScanRun::ShowInstallation()
{
    MainModel& model = ctx_.model;
    BusSession& session = ctx_.session;

    model.displayed.Clear();
    model.displayed.CopyInstallationFrom(session);
    ShowAvailability(model, ctx_.host, true);
    model.packageDescription = working_.GetTitle();
    ctx_.host.SetPackageDescription(model.packageDescription);

    for (std::size_t i = 0; i < CountedSlots(session); ++i) {
        const ModuleInfo& slot = session.modules[i];
        if (slot.present == 0) {
            continue;
        }
        const std::string packageVersion = working_.GetVersion(static_cast<int>(slot.type));
        DecideAvailability(model, ctx_.host, static_cast<int>(i), packageVersion);
        ctx_.Log(kTextModuleVersions, slot.serial, VersionText(slot.version), packageVersion);
    }
    if (session.unit.present != 0) {
        const std::string packageVersion = working_.GetVersion(static_cast<int>(session.unit.type));
        DecideAvailability(model, ctx_.host, kUnitRow, packageVersion);
        model.displayed.unit.address = session.unit.address;
        ctx_.Log(kTextUnitVersions, session.unit.serial, VersionText(session.unit.version), packageVersion);
    }
}

void ScanRun::EstimateUpdate()
{
    MainModel& model = ctx_.model;
    model.updateEstimate.reset();
    const bool offered = model.displayed.UpdateOffered(kUnitRow) ||
                         std::any_of(model.displayed.modules.begin(), model.displayed.modules.end(),
                                     [](const ModuleInfo& row) { return row.reserved != 0; });
    if (!offered || working_.GetPath().empty()) {
        return;
    }
    // The images are prepared from the package as loaded for display; a package that no
    // longer has them gives no estimate rather than a short one.
    UpdateFile full;
    if (!full.Load(working_.GetPath(), false)) {
        return;
    }
    BusSession& session = ctx_.session;
    model.updateEstimate = EstimateScannedUpdate(session, model.displayed, full, LocalYearMonth(session.clock()),
                                                 LineTiming{model.baudRate});
    if (model.updateEstimate && model.safetyBackup.enabled) {
        model.updateEstimate->safetyBackupSeconds = EstimateSafetyBackup(ctx_);
        model.updateEstimate->Total();
    }
}

void ScanRun::SendHold()
{
    BusSession& session = ctx_.session;
    BusMessage hold;
    FillHoldRequest(session.link, hold, session.unit.address);
    // Not awaited: the unit only has to stay quiet while the window shows the result.
    (void)session.SendFrame(hold);
}

void ScanRun::ClearSessionInstallation()
{
    BusSession& session = ctx_.session;
    session.unit = ModuleInfo{};
    session.unitInformation.fill(0);
    session.unitExtraBlock.fill(0);
    for (ModuleInfo& slot : session.modules) {
        slot = ModuleInfo{};
    }
    session.moduleCount = 0;
}

// The end of a run that programmed: "completed successfully" only when every programmed
// station is verified; otherwise the stations that are not, by serial number, in the
// message and in the update log alike.
void ScanRun::EndUpdate(bool noStepFailed)
{
    const UpdateOutcome& outcome = ctx_.model.updateOutcome;
    if (!noStepFailed || outcome.AllVerified()) {
        End(noStepFailed);
        return;
    }
    std::string list;
    for (const std::string& serial : outcome.notConfirmed) {
        list += (list.empty() ? "" : ", ") + FormatUiString(kTextOutcomeEntryNotConfirmed, serial);
    }
    for (std::size_t i = 0; i < outcome.otherVersion.size(); ++i) {
        list += (list.empty() ? "" : ", ") +
                FormatUiString(kTextOutcomeEntryOtherVersion, outcome.otherVersion[i], outcome.otherVersionReported[i]);
    }
    const int count = static_cast<int>(outcome.notConfirmed.size() + outcome.otherVersion.size());
    const std::string text = FormatUiString(kTextUpdateNotAllVerified, count, list);
    ctx_.LogText(kTextUpdateNotAllVerified, text);
    ctx_.host.ShowMessage(kTextUpdateNotAllVerified, text);
    Finish(false);
}

void ScanRun::EndNothingToDo()
{
    ctx_.model.updateOutcome.nothingToDo = true;
    ctx_.Log(kTextNothingToUpdate);
    ctx_.Message(kTextNothingToUpdate);
    Finish(false);
}

void ScanRun::End(bool succeeded)
{
    MainModel& model = ctx_.model;
    UpdateHost& host = ctx_.host;
    if (model.operationMode) {
        if (succeeded) {
            ctx_.Log(kTextUpdateDone);
            host.SetProgress(100);
            ctx_.Message(kTextUpdateDone);
        } else {
            ctx_.Message(kTextUpdateFailedMessage);
        }
    } else if (succeeded) {
        (void)ctx_.session.AwaitFrame();
    }
    Finish(succeeded);
}

void ScanRun::Finish(bool succeeded)
{
    MainModel& model = ctx_.model;
    UpdateHost& host = ctx_.host;
    host.StopProgressTimer();
    host.SetProgress(0);
    model.lastOperationSucceeded = succeeded;
    model.selectorsEnabled = true;
    ctx_.RecordInSiteBook(succeeded);
    model.EndOperation();  // closes the converter; the session is gone from here on
    host.EnableSelectors(true);
    host.OperationEnded(succeeded);
}

}  // namespace

void ScanUpdateWorker(OperationContext& context)
{
    context.siteBookRecord.kind = context.model.operationMode ? OperationKind::Update : OperationKind::Scan;
    ScanRun(context).Run();
}

namespace {

bool ConverterSelected(const MainModel& model)
{
    return model.converterIndex >= 0 && model.converterIndex < static_cast<int>(model.converters.size());
}

}  // namespace

MainModel::StartResult StartScan(MainModel& model, UpdateHost& host)
{
    ResetDisplay(model, host);
    if (!ConverterSelected(model)) {
        return MainModel::StartResult::NoConverter;
    }
    return model.StartOperation(false, kToolAddress, OperationWorker(host, ScanUpdateWorker),
                                [&] { ShowAvailability(model, host, false); });
}

MainModel::StartResult StartUpdate(MainModel& model, UpdateHost& host)
{
    // Update stays enabled once anything was offered; after a scan that offers nothing it
    // says so and starts nothing, the display left as it is.
    if (!model.displayed.AnyUpdateOffered()) {
        model.updateOutcome = UpdateOutcome{};
        model.updateOutcome.nothingToDo = true;
        host.ShowMessage(kTextNothingToUpdate, LoadUiString(kTextNothingToUpdate));
        return MainModel::StartResult::NothingToDo;
    }
    ResetDisplay(model, host);
    model.RequestStop();
    if (model.displayed.unit.type == kUnitTypeWithModules &&
        !host.Confirm(kTextUpdateConfirm, LoadUiString(kTextUpdateConfirm))) {
        return MainModel::StartResult::Cancelled;
    }
    if (!ConverterSelected(model)) {
        return MainModel::StartResult::NoConverter;
    }
    return model.StartOperation(true, kToolAddress, OperationWorker(host, ScanUpdateWorker));
}

}  // namespace quorfw
