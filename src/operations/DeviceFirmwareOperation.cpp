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
#include "programming/ModuleProgramming.h"

namespace quorfw {

namespace {

// Device firmware is the image of the older finger scanners' module type.
constexpr auto kDeviceFirmwareModuleType = static_cast<int>(kModuleTypeFingerScannerOld);
constexpr auto kSlot = static_cast<std::uint8_t>(kDeviceFirmwareSlot);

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

private:
    [[nodiscard]] int Program();

    OperationContext& ctx_;
    // The run's own copy: the programming reads its image, settings and articles.
    UpdateFile package_;
    std::vector<std::uint8_t> settingsTemplate_;
    std::string version_;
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
    return code;
}

}  // namespace

void DeviceFirmwareWorker(OperationContext& context, const UpdateFile& package)
{
    context.siteBookRecord.kind = OperationKind::DeviceFirmware;
    context.RecordPackage(package);
    DeviceFirmwareRun run(context, package);
    const int code = run.Run();
    const ModuleInfo& scanner = context.model.displayed.modules[kDeviceFirmwareSlot];
    context.siteBookRecord.deviceFirmware = DeviceFirmwareChange{scanner.serial, scanner.version, run.Version()};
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
