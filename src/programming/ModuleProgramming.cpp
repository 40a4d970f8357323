#include "programming/ModuleProgramming.h"

#include <vector>

#include "bus/Broadcasts.h"
#include "bus/BusSession.h"
#include "bus/DeviceTypes.h"
#include "packages/PackageContainer.h"
#include "packages/VersionNumber.h"
#include "programming/DeviceContainer.h"
#include "programming/FirmwareTransfer.h"
#include "programming/ImageCompression.h"
#include "programming/ImageConfigPatch.h"
#include "programming/SettingsMerge.h"
#include "programming/TransferPlan.h"

namespace quorfw {
namespace {

constexpr std::string_view kKeypadName = "keypad";
constexpr std::string_view kArchiveName = "/tmp/update.tgz";

// The device container carries the package's settings block as it is, merged or not.
std::optional<std::vector<std::uint8_t>> DeviceSettings(const PackageSettings& package)
{
    std::vector<std::uint8_t> plain;
    if (package.settingsTemplate == nullptr || !DecryptPackageData(*package.settingsTemplate, plain))
        return std::nullopt;
    return plain;
}

// Turns the patched image into what the module receives; nothing when it cannot be wrapped.
std::optional<std::vector<std::uint8_t>> PackModuleImage(const PackageSettings& package,
                                                         std::vector<std::uint8_t> image, std::uint32_t version,
                                                         bool deviceFlag)
{
    if (deviceFlag) {
        const auto settings = DeviceSettings(package);
        if (!settings)
            return std::nullopt;
        const auto container = BuildDeviceContainer(image, VersionToBcd(version), *settings, package.deviceValues);
        if (!container)
            return std::nullopt;
        return PackDeviceContainer(*container);
    }
    if (version >= kFirstCompressedVersion)
        return CompressImage(image).bytes;
    return image;
}

}  // namespace

std::optional<PreparedModuleImage> PrepareModuleImage(ModuleInfo& module, std::span<const std::uint8_t> encryptedImage,
                                                      std::uint32_t version, bool deviceFlag,
                                                      const PackageSettings& package, int yearMonth)
{
    PreparedModuleImage prepared;
    if (!DecryptPackageData(encryptedImage, prepared.bytes))
        return std::nullopt;
    if (module.type == kModuleTypeKeypad) {
        prepared.name = kKeypadName;
        return prepared;
    }
    prepared.name = kArchiveName;
    if (!PatchImageConfig(prepared.bytes, version, module, package.settingsTemplate, yearMonth))
        return std::nullopt;
    auto packed = PackModuleImage(package, std::move(prepared.bytes), version, deviceFlag);
    if (!packed)
        return std::nullopt;
    prepared.bytes = std::move(*packed);
    return prepared;
}

int ProgramModule(BusSession& session, std::span<const std::uint8_t> encryptedImage, std::uint32_t version,
                  std::uint8_t slot, bool deviceFlag, const PackageSettings& package)
{
    session.progress.store(0);
    if (slot >= BusSession::kModuleSlots)
        return kProgramTransferFailed;  // no such module: nothing can be sent
    ModuleInfo& module = session.modules[slot];
    module.restartPending = 0;

    const auto prepared =
        PrepareModuleImage(module, encryptedImage, version, deviceFlag, package, LocalYearMonth(session.clock()));
    if (!prepared)
        return kProgramImageUnusable;
    if (!TransferImage(session, prepared->bytes, prepared->name, slot))
        return kProgramTransferFailed;

    SendModuleText(session, slot, u" ", true, deviceFlag);
    module.restartPending = 1;
    return kProgramOk;
}

int UpdateModule(BusSession& session, std::span<const std::uint8_t> encryptedImage, std::string_view versionText,
                 std::uint8_t slot, bool deviceFlag, const PackageSettings& package)
{
    if (encryptedImage.empty())
        return kProgramEmptyImage;
    const std::uint64_t startMs = session.clock().NowMs();
    const int code = ProgramModule(session, encryptedImage, VersionToInt(versionText), slot, deviceFlag, package);
    session.transferDuration = static_cast<std::uint32_t>(session.clock().NowMs() - startMs);
    return code;
}

}  // namespace quorfw
