#include "operations/DeviceFirmwareOperation.h"

#include <cstdint>
#include <string>
#include <vector>

#include "base/UiStringIds.h"
#include "bus/BusCommandCodes.h"
#include "bus/BusSession.h"
#include "bus/DeviceTypes.h"
#include "bus/ModuleIdentity.h"
#include "model/MainCommands.h"
#include "model/MainModel.h"
#include "operations/OperationContext.h"
#include "operations/UnitConnection.h"
#include "packages/PackageSections.h"
#include "packages/UpdateFile.h"
#include "packages/VersionNumber.h"
#include "programming/ModuleProgramming.h"

namespace quorfw {

namespace {

// Device firmware is the image of the older finger scanners' module type.
constexpr auto kDeviceFirmwareModuleType = static_cast<int>(kModuleTypeFingerScannerOld);
constexpr auto kSlot = static_cast<std::uint8_t>(kDeviceFirmwareSlot);
// How long the scanner has to come back with the programmed version, as in an update.
constexpr std::uint64_t kRestartWaitMs = 20000;

// The session works on the unit and slot 0 only; slot 0's address comes from the scan the
// user saw, its information from the read below.
void TakeDisplayedSlot(const MainModel& model, BusSession& session)
{
    const ModuleInfo& shown = model.displayed.modules[kDeviceFirmwareSlot];
    for (ModuleInfo& slot : session.modules) {
        slot = ModuleInfo{};
    }
    ModuleInfo& slot = session.modules[kDeviceFirmwareSlot];
    slot.present = shown.present;
    slot.address = shown.address;
    slot.type = shown.type;
    slot.serial = shown.serial;
    session.moduleCount = shown.present != 0 ? 1 : 0;
}

bool SlotHoldsDeviceScanner(const ModuleInfo& slot)
{
    return slot.present != 0 && slot.type != kModuleTypeKeypad && IsDeviceFirmwareSerial(slot.serial);
}

class DeviceFirmwareRun {
public:
    DeviceFirmwareRun(OperationContext& ctx, const UpdateFile& package) : ctx_(ctx), package_(package) {}

    // UpdateModule's code, or why nothing was programmed.
    [[nodiscard]] int Run();
    [[nodiscard]] const std::string& Version() const { return version_; }
    // The version the scanner reported after its restart (0: none).
    [[nodiscard]] std::uint32_t ReportedVersion() const { return reported_; }

private:
    [[nodiscard]] int Program();
    [[nodiscard]] int AwaitRestart();

    OperationContext& ctx_;
    // The run's own copy: the programming reads its image, settings and articles.
    UpdateFile package_;
    std::vector<std::uint8_t> settingsTemplate_;
    std::string version_;
    std::uint32_t reported_ = 0;
};

int DeviceFirmwareRun::Run()
{
    BusSession& session = ctx_.session;
    const bool connected = ConnectToDisplayedUnit(ctx_);
    TakeDisplayedSlot(ctx_.model, session);
    if (!connected || !session.AnnounceLinkKey(BusSession::kAnnounceAll)) {
        return kDeviceFirmwareNotConnected;
    }
    // Without a fresh information block the programming would carry nothing of the
    // scanner's configuration into its new image, and a station exchanged since the scan
    // would receive firmware that is not its own.
    if (!ReadModuleInfo(session, kSlot) || !SlotHoldsDeviceScanner(session.modules[kDeviceFirmwareSlot])) {
        return kDeviceFirmwareNoScanner;
    }
    return Program();
}

int DeviceFirmwareRun::Program()
{
    BusSession& session = ctx_.session;
    UpdateHost& host = ctx_.host;
    const SharedBytes* image = package_.GetImage(kDeviceFirmwareModuleType);
    const SharedBytes* settings = package_.GetSectionImage(kType5SettingsSection);
    settingsTemplate_ = settings != nullptr ? settings->ToVector() : std::vector<std::uint8_t>{};
    version_ = package_.GetVersion(kDeviceFirmwareModuleType);

    host.StartProgressTimer();
    host.SetStatusText(FormatUiString(kTextProgramming, session.modules[kDeviceFirmwareSlot].serial));
    const std::span<const std::uint8_t> bytes = image != nullptr ? image->span() : std::span<const std::uint8_t>{};
    const int code = UpdateModule(session, bytes, version_, kSlot, true, {&settingsTemplate_, package_.GetArticles()});
    host.StopProgressTimer();
    return code == kProgramOk ? AwaitRestart() : code;
}

// The scanner goes on answering with its old version for a moment after the commit; it
// counts as programmed only once it reports the new one. Its row then shows what it
// reports, not what the scan before the programming found.
int DeviceFirmwareRun::AwaitRestart()
{
    BusSession& session = ctx_.session;
    ModuleInfo& slot = session.modules[kDeviceFirmwareSlot];
    const ModuleInfo known = slot;
    const std::uint32_t programmed = VersionToInt(version_);
    const std::uint64_t startMs = session.clock().NowMs();
    int shownSeconds = -1;
    while (session.IsOpen() && session.clock().NowMs() - startMs <= kRestartWaitMs) {
        const auto seconds = static_cast<int>((kRestartWaitMs - (session.clock().NowMs() - startMs) + 999) / 1000);
        if (seconds != shownSeconds) {
            shownSeconds = seconds;
            ctx_.host.SetStatusText(FormatUiString(kTextRestartWait, 1, seconds));
        }
        (void)session.AnnounceLinkKey(kSlot);
        if (!Identify(session, kSlot)) {
            continue;
        }
        // An answer naming another serial number was damaged on the way: set aside.
        if (slot.serial != known.serial) {
            slot = known;
            continue;
        }
        reported_ = slot.version;
        if (reported_ == programmed) {
            break;
        }
    }
    if (reported_ != 0) {
        ctx_.model.displayed.modules[kDeviceFirmwareSlot].version = reported_;
        ctx_.ShowRow(kDeviceFirmwareSlot, true);
    }
    if (reported_ == programmed) {
        return kProgramOk;
    }
    return reported_ != 0 ? kDeviceFirmwareOtherVersion : kDeviceFirmwareNotBack;
}

}  // namespace

void DeviceFirmwareWorker(OperationContext& context, const UpdateFile& package)
{
    context.siteBookRecord.kind = OperationKind::DeviceFirmware;
    context.RecordPackage(package);
    // The scanner as shown before: the run puts the version it reports afterwards in.
    const ModuleInfo& scanner = context.model.displayed.modules[kDeviceFirmwareSlot];
    DeviceFirmwareChange change{scanner.serial, scanner.version, {}};
    DeviceFirmwareRun run(context, package);
    const int code = run.Run();
    change.versionAfter = run.Version();
    context.siteBookRecord.deviceFirmware = std::move(change);
    switch (code) {
    case kProgramOk:
        context.ReportOutcome(kTextDeviceFirmwareProgrammed,
                              FormatUiString(kTextDeviceFirmwareProgrammed, run.Version()), code);
        break;
    case kDeviceFirmwareNotConnected:
        context.ReportOutcome(kTextNothingSentNoUnit, LoadUiString(kTextNothingSentNoUnit), code);
        break;
    case kDeviceFirmwareNoScanner:
        context.ReportOutcome(kTextDeviceFirmwareNoScanner, LoadUiString(kTextDeviceFirmwareNoScanner), code);
        break;
    case kDeviceFirmwareNotBack:
        context.ReportOutcome(kTextDeviceFirmwareNotBack, FormatUiString(kTextDeviceFirmwareNotBack, run.Version()),
                              code);
        break;
    case kDeviceFirmwareOtherVersion:
        context.ReportOutcome(kTextDeviceFirmwareOtherVersion,
                              FormatUiString(kTextDeviceFirmwareOtherVersion, VersionText(run.ReportedVersion()),
                                             run.Version()),
                              code);
        break;
    default:
        context.ReportOutcome(kTextDeviceFirmwareFailed, FormatUiString(kTextDeviceFirmwareFailed, code), code);
        break;
    }
    context.End(code == kProgramOk);
}

MainModel::StartResult StartDeviceFirmware(MainModel& model, UpdateHost& host, const UpdateFile& package)
{
    return model.StartOperation(false, kToolAddress, OperationWorker(host, [package](OperationContext& context) {
                                    DeviceFirmwareWorker(context, package);
                                }));
}

}  // namespace quorfw
