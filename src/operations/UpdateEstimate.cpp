#include "operations/UpdateEstimate.h"

#include <algorithm>
#include <cmath>

#include "bus/BusMessage.h"
#include "bus/BusSession.h"
#include "bus/ModuleIdentity.h"
#include "model/DisplayedInstallation.h"
#include "model/GridRows.h"
#include "operations/UpdateProgramming.h"
#include "packages/PackageSections.h"
#include "packages/UpdateFile.h"
#include "packages/VersionNumber.h"
#include "programming/FirmwareTransfer.h"
#include "programming/ModuleProgramming.h"
#include "programming/TransferPlan.h"
#include "bus/UnansweredBudget.h"
#include "userdata/TemplateCommands.h"
#include "userdata/UserDataRecord.h"
#include "userdata/UserDataRecordNew.h"

namespace quorfw {

namespace {

using namespace transfertiming;

// A frame on the line: the message and its start and end bytes.
constexpr double kFramingBytes = 2;
// A header-only answer or a short acknowledgement.
constexpr double kShortAnswerBytes = 29;
// What a station takes to answer a request it has read whole.
constexpr double kStationAnswerMs = 2;
// A station that took a new image is back on the bus this long after it.
constexpr double kStationRestartMs = 3000;
// A frame awaited after the unit's transfer that does not come.
constexpr double kUnitAfterTransferMs = BusSession::kAwaitFrameMs;

// Discovery: the roll call's pause, five polls with their pauses and the silent listen, then
// for each station its acknowledgement with the pauses around it.
constexpr double kDiscoveryMs = 150 + 5 * 150 + 300 + 50;
constexpr double kDiscoveryPerStationMs = 50 + 100;
// The unit information read in pages of at most one frame, each with the pause after it.
constexpr double kInformationPages = 2;
constexpr double kPagePauseMs = 80;
// The scan announces the key twice to every module.
constexpr double kScanAnnouncements = 2;

// Settings written back to a module after its restart: five parameter writes.
constexpr double kSettingsWrites = 5;

// User data: the unit's blocks read or written besides users and templates.
constexpr double kDataBlocks = 6;
// Data block reads pause this long after each; the page area longer.
constexpr double kBlockPauseMs = 80;
// Template reads pause after each; template writes after each part.
// Templates are counted, not measured, before they are read: a finger template's usual size.
constexpr double kTemplateBytes = 800;
// The user records go out in batches of this many bytes.
constexpr double kUserBatchBytes = 300;
// The restore's pauses after the modules' restart, after its scan and after the key.
constexpr double kRestoreRestartPausesMs = 5 * 2000 + 1000 + 1000;
// A user record batch is answered after the unit stored it.
constexpr double kUserWriteWaitMs = 800;

double WireMs(double bytes, const LineTiming& line)
{
    return bytes * 10.0 * 1000.0 / std::max<std::uint32_t>(line.baud, 1);
}

// From the request's first byte until its answer has arrived whole.
double RoundTripMs(double requestBytes, double answerBytes, const LineTiming& line)
{
    return WireMs(requestBytes + kFramingBytes, line) + kStationAnswerMs + WireMs(answerBytes + kFramingBytes, line);
}

// A timed transaction answered at once: its delay, or the round trip when that is longer.
double TimedMs(double requestBytes, double answerBytes, double delayMs, const LineTiming& line)
{
    return std::max(delayMs, RoundTripMs(requestBytes, answerBytes, line));
}

// A key announcement to one module, with the two pauses after it.
double AnnouncementMs(const LineTiming& line)
{
    return TimedMs(kBareRequestLength + 8, kShortAnswerBytes, BusSession::kAnnounceDelayMs, line) +
           2 * BusSession::kAnnouncePauseMs;
}

// One page of a paged read.
double PageMs(double answerBytes, const LineTiming& line)
{
    return TimedMs(kBareRequestLength, answerBytes, 50, line) + kPagePauseMs;
}

// Connecting to the unit and reading what the scan reads of each station.
double ConnectionMs(std::size_t stations, const LineTiming& line)
{
    const double modules = stations > 0 ? static_cast<double>(stations - 1) : 0;
    const double information = kInformationPages * PageMs(kMaxRequestLength / 2.0, line);
    return kDiscoveryMs + kDiscoveryPerStationMs * static_cast<double>(stations) +
           modules * (kScanAnnouncements * AnnouncementMs(line) + information) + information;
}

double BlockMs(const StationTransfer& station, std::size_t offset, const LineTiming& line)
{
    const double data = static_cast<double>(std::min<std::size_t>(station.blockSize, station.sentBytes - offset));
    const double overhead =
        station.mode == StationTransfer::Mode::Keypad ? kKeypadBlockOverhead : kStandardBlockOverhead;
    return TimedMs(data + overhead, kShortAnswerBytes, kBlockDelayMs, line) + kAfterBlockMs;
}

double TransferMs(const StationTransfer& station, const LineTiming& line)
{
    if (station.blockSize == 0 || station.sentBytes == 0) {
        return 0;
    }
    const double start = kBeforeStartSendMs + RoundTripMs(kBareRequestLength + 16, kShortAnswerBytes, line);
    const double endMs = TimedMs(kBareRequestLength, kShortAnswerBytes, kEndDelayMs, line);
    const std::size_t blocks = (station.sentBytes + station.blockSize - 1) / station.blockSize;
    double blocksMs = 0;
    // All blocks but the last are full.
    if (blocks > 1) {
        blocksMs += static_cast<double>(blocks - 1) * BlockMs(station, 0, line);
    }
    blocksMs += BlockMs(station, (blocks - 1) * station.blockSize, line);

    double ms = start + kAfterStartMs + blocksMs + endMs;
    if (station.row != kUnitRow) {
        // A module transfer holds the unit before every eleventh block.
        ms += static_cast<double>(blocks / kAttemptsPerHold) * kAfterHoldMs;
    }
    switch (station.mode) {
    case StationTransfer::Mode::Unit:
        ms += kBeforeStartMs + kBeforeBlocksMs + kUnitAfterTransferMs;
        break;
    case StationTransfer::Mode::Keypad:
        ms += kBeforeStartMs + kBeforeBlocksMs;
        break;
    case StationTransfer::Mode::Archive:
        // The key to this module and those above it, the poll until it is ready, the commit
        // and the text that tells it to restart.
        ms += static_cast<double>(station.modulesFromSlot) * AnnouncementMs(line) +
              TimedMs(kBareRequestLength, kShortAnswerBytes, 50, line) +
              TimedMs(kBareRequestLength + 16, kShortAnswerBytes, kCommitDelayMs, line) +
              TimedMs(kBareRequestLength + 4, kShortAnswerBytes, 50, line);
        break;
    }
    return ms;
}

// After the last transfer: that station's restart, then for each programmed module the key,
// its identity and its settings written back, and the unit's identity.
double RestartMs(const std::vector<StationTransfer>& transfers, const LineTiming& line)
{
    if (transfers.empty()) {
        return 0;
    }
    const double identify = TimedMs(kBareRequestLength, 80, 50, line);
    double ms = kStationRestartMs;
    for (const StationTransfer& station : transfers) {
        ms += identify;
        if (station.row != kUnitRow) {
            ms += AnnouncementMs(line) + kSettingsWrites * TimedMs(kBareRequestLength + 8, kShortAnswerBytes, 50, line);
        }
    }
    return ms;
}

double UserListMs(std::size_t users, bool newFormat, const LineTiming& line)
{
    const double recordBytes = newFormat ? USERDATARECORDNEW::kSize : USERDATARECORD::kSize;
    const double perPage = std::floor((kMaxRequestLength - kBareRequestLength - 4) / recordBytes);
    const double pages = std::ceil(static_cast<double>(users) / perPage);
    // Full pages, the last one, and the empty answer that ends the list.
    const double full = std::max(0.0, pages - 1);
    const double lastRecords = static_cast<double>(users) - full * perPage;
    return full * PageMs(kBareRequestLength + 4 + perPage * recordBytes, line) +
           PageMs(kBareRequestLength + 4 + lastRecords * recordBytes, line) + PageMs(kBareRequestLength, line);
}

}  // namespace

namespace {

StationTransfer::Mode ModeOf(TransferMode mode)
{
    switch (mode) {
    case TransferMode::Unit:
        return StationTransfer::Mode::Unit;
    case TransferMode::Keypad:
        return StationTransfer::Mode::Keypad;
    case TransferMode::Archive:
        break;
    }
    return StationTransfer::Mode::Archive;
}

}  // namespace

double EstimateScanSeconds(std::size_t stations, const LineTiming& line)
{
    return ConnectionMs(stations, line) / 1000.0;
}

double EstimateTransferSeconds(const StationTransfer& station, const LineTiming& line)
{
    return TransferMs(station, line) / 1000.0;
}

UpdateEstimate EstimateUpdate(const std::vector<StationTransfer>& transfers, std::size_t stations,
                              const LineTiming& line)
{
    UpdateEstimate estimate;
    estimate.scanSeconds = EstimateScanSeconds(stations, line);
    for (const StationTransfer& station : transfers) {
        estimate.perStation.push_back({station.row, station.serial, EstimateTransferSeconds(station, line)});
    }
    estimate.restartSeconds = RestartMs(transfers, line) / 1000.0;
    estimate.Total();
    return estimate;
}

double EstimateBackupSeconds(std::size_t users, std::size_t templates, bool newFormat, std::size_t stations,
                             const LineTiming& line)
{
    // Each template: its parts, then the empty answer that ends it.
    double templateMs = PageMs(kBareRequestLength, line);
    for (double offset = 0; offset < kTemplateBytes; offset += kTemplatePartBytes) {
        templateMs +=
            PageMs(kBareRequestLength + 4 + std::min<double>(kTemplatePartBytes, kTemplateBytes - offset), line);
    }
    const double blocksMs =
        kDataBlocks * (TimedMs(kBareRequestLength + 4, kMaxRequestLength / 2.0, 50, line) + kBlockPauseMs);
    const double ms = ConnectionMs(stations, line) + UserListMs(users, newFormat, line) +
                      static_cast<double>(templates) * templateMs + blocksMs;
    return ms / 1000.0;
}

double EstimateRestoreSeconds(std::size_t users, std::size_t templates, bool newFormat, std::size_t stations,
                              const LineTiming& line)
{
    const double recordBytes = newFormat ? USERDATARECORDNEW::kSize : USERDATARECORD::kSize;
    const double blocksMs =
        kDataBlocks * (TimedMs(kMaxRequestLength / 2.0, kShortAnswerBytes, 50, line) + kBlockPauseMs);
    const double batches = std::ceil(static_cast<double>(users) * recordBytes / kUserBatchBytes);
    const double usersMs =
        batches * TimedMs(kBareRequestLength + kUserBatchBytes, kShortAnswerBytes, kUserWriteWaitMs, line);
    double templateMs = 0;
    for (double offset = 0; offset < kTemplateBytes; offset += kTemplatePartBytes) {
        templateMs += TimedMs(kBareRequestLength + std::min<double>(kTemplatePartBytes, kTemplateBytes - offset),
                              kShortAnswerBytes, 50, line) +
                      UnansweredBudget::kAfterAcceptedMs;
    }
    const double ms = 2 * ConnectionMs(stations, line) + blocksMs + usersMs + kRestoreRestartPausesMs +
                      static_cast<double>(templates) * templateMs;
    return ms / 1000.0;
}

std::vector<StationTransfer> PlanUpdateTransfers(const BusSession& session, const DisplayedInstallation& shown,
                                                 const UpdateFile& package, int yearMonth)
{
    std::vector<StationTransfer> transfers;
    const auto add = [&](int row, const ModuleInfo& station, const std::vector<std::uint8_t>& image,
                         std::string_view name) {
        const auto plan = PlanTransfer(
            {image, name, session.unit.type, session.unitInformation[kUnitKindCodeOffset], session.link.ownAddress});
        if (!plan) {
            return;
        }
        StationTransfer transfer;
        transfer.row = row;
        transfer.serial = station.serial;
        transfer.mode = ModeOf(plan->mode);
        transfer.sentBytes = plan->sentImage.size();
        transfer.blockSize = plan->blockSize;
        for (std::size_t slot = row == kUnitRow ? 0 : static_cast<std::size_t>(row); slot < BusSession::kModuleSlots;
             ++slot) {
            transfer.modulesFromSlot += session.modules[slot].present != 0 ? 1 : 0;
        }
        transfers.push_back(std::move(transfer));
    };
    const auto imageOf = [&package](std::uint32_t type) -> const SharedBytes* {
        return type >= 1 && type <= 12 ? package.GetImage(static_cast<int>(type)) : nullptr;
    };

    // The unit goes first, then the modules in slot order, as the update programs them.
    if (session.unit.present != 0 && shown.UpdateOffered(kUnitRow)) {
        if (const SharedBytes* image = imageOf(session.unit.type); image != nullptr && !image->empty()) {
            if (const auto part1 = UnitTransferPart(image->span())) {
                add(kUnitRow, session.unit, *part1, "IE");
            }
        }
    }
    for (std::size_t slot = 0; slot < CountedSlots(session); ++slot) {
        const ModuleInfo& module = session.modules[slot];
        const int row = static_cast<int>(slot);
        if (module.present == 0 || !shown.UpdateOffered(row)) {
            continue;
        }
        const SharedBytes* image = imageOf(module.type);
        if (image == nullptr || image->empty()) {
            continue;
        }
        const SharedBytes* settings =
            package.GetSectionImage(SettingsSectionForModuleType(static_cast<int>(module.type)));
        const std::vector<std::uint8_t> settingsTemplate =
            settings != nullptr ? settings->ToVector() : std::vector<std::uint8_t>{};
        ModuleInfo copy = module;
        const auto prepared =
            PrepareModuleImage(copy, image->span(), VersionToInt(package.GetVersion(static_cast<int>(module.type))),
                               false, {&settingsTemplate, {}}, yearMonth);
        if (prepared) {
            add(row, module, prepared->bytes, prepared->name);
        }
    }
    return transfers;
}

std::size_t StationsOf(const BusSession& session)
{
    std::size_t stations = session.unit.present != 0 ? 1 : 0;
    for (std::size_t slot = 0; slot < CountedSlots(session); ++slot) {
        stations += session.modules[slot].present != 0 ? 1 : 0;
    }
    return stations;
}

UpdateEstimate EstimateScannedUpdate(const BusSession& session, const DisplayedInstallation& shown,
                                     const UpdateFile& package, int yearMonth, const LineTiming& line)
{
    return EstimateUpdate(PlanUpdateTransfers(session, shown, package, yearMonth), StationsOf(session), line);
}

}  // namespace quorfw
