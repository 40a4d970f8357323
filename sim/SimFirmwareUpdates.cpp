/*
 * Simulates firmware transfers and the restarts that install them. The constructor registers
 * transfer handlers on the unit and every module, and restart handlers on modules only. The
 * handlers run during a station's Respond and only record addresses, in justVerified_ and
 * dueRestarts_. ScheduleRestarts, called after each request, turns those into Restart fault
 * windows. When the installation sees such a window end, it calls Restarted, which applies the
 * verified image and counts the install. Receivers are keyed by station address, and the handlers
 * hold references into that map.
 */
#include "sim/SimFirmwareUpdates.h"

#include <algorithm>

#include "bus/BusCommandCodes.h"
#include "sim/FaultPlan.h"
#include "sim/SimModule.h"
#include "sim/SimUnit.h"
#include "sim/StationLink.h"

namespace quorfw {
namespace {

std::optional<BusMessage> AnswerWith(const BusMessage& request, const SimTransferReceiver::Answer& a)
{
    BusMessage answer;
    // A failed FillAnswer gives no answer at all, so the request is logged as unanswered.
    if (!StationLink::FillAnswer(request, answer, a.code, a.operand1, a.operand2))
        return std::nullopt;
    return answer;
}

}  // namespace

SimFirmwareUpdates::SimFirmwareUpdates(SimUnit& unit, const std::vector<SimModule*>& modules, FaultPlan& faults,
                                       std::uint32_t restartDownMs)
    : unit_(unit), modules_(modules), faults_(faults), restartDownMs_(restartDownMs)
{
    RegisterTransfers(unit_);
    for (SimModule* module : modules_) {
        RegisterTransfers(*module);
        RegisterModuleRestarts(*module);
    }
}

void SimFirmwareUpdates::RegisterTransfers(SimStation& station)
{
    const std::uint32_t address = station.Address();
    // This creates the receiver on first use. The handlers below keep a reference to this entry,
    // so the entry must stay in place as later stations are added.
    SimTransferReceiver& receiver = receivers_[address];
    // Compared by identity, because only the unit restarts by itself once its image checks out.
    const bool isUnit = &station == &unit_;
    for (const std::uint8_t command : {kCmdTransferStart, kCmdTransferBlock, kCmdTransferEnd, kCmdImageCommit}) {
        station.Handle(command,
                       [this, &receiver, address, isUnit](const BusMessage& request) -> std::optional<BusMessage> {
                           // Read before the request so that only the change from unverified to
                           // verified is recorded, once per image.
                           const bool wasVerified = receiver.ImageVerified();
                           const auto answer = receiver.OnRequest(request);
                           if (!answer)
                               return std::nullopt;
                           // Only the address is noted here; ScheduleRestarts stamps it with the
                           // request's time.
                           if (!wasVerified && receiver.ImageVerified())
                               justVerified_.push_back(address);
                           // The unit reboots into its own firmware as soon as it has checked it.
                           if (isUnit && request.Command() == kCmdTransferEnd && receiver.ImageVerified())
                               dueRestarts_.push_back(address);
                           return AnswerWith(request, *answer);
                       });
    }
}

void SimFirmwareUpdates::RegisterModuleRestarts(SimModule& module)
{
    const std::uint32_t address = module.Address();
    // The same entry RegisterTransfers made for this module, since the constructor registers
    // transfers first.
    SimTransferReceiver& receiver = receivers_[address];
    module.Handle(kCmdModuleText, [this, &receiver, address](const BusMessage& request) -> std::optional<BusMessage> {
        // A module text request with a nonzero first operand restarts the module, but only once
        // its image is verified.
        if (request.Operand1() != 0 && receiver.ImageVerified())
            dueRestarts_.push_back(address);
        return AnswerWith(request, {kAnsDone});
    });
    module.Handle(kCmdRestart, [this, &receiver, address](const BusMessage& request) -> std::optional<BusMessage> {
        // The restart operand schedules a restart; operand 0 abandons any transfer in progress;
        // other values do nothing.
        if (request.Operand2() == kRestartOperand)
            dueRestarts_.push_back(address);
        else if (request.Operand2() == 0)
            receiver.Abort();
        return std::nullopt;  // neither is answered
    });
}

std::uint32_t SimFirmwareUpdates::RestartDelayMs(std::uint32_t address) const
{
    if (unit_.Address() == address)
        return unit_.Config().restartDelayMs;
    for (const SimModule* module : modules_) {
        if (module->Address() == address)
            return module->Config().restartDelayMs;
    }
    // An unknown address adds no delay, so its restart is scheduled at the current time.
    return 0;
}

void SimFirmwareUpdates::ScheduleRestarts(std::uint64_t nowUs)
{
    const std::uint64_t nowMs = nowUs / 1000;
    // The verification times are stamped before restarts are planned, so a restart due in the same
    // request already uses this time.
    for (const std::uint32_t address : justVerified_)
        verifiedAtMs_[address] = nowMs;
    justVerified_.clear();
    for (const std::uint32_t address : dueRestarts_) {
        const auto verified = verifiedAtMs_.find(address);
        // Example: verified at 1000 ms with a 500 ms delay gives earliest 1500. At now 1200 ms the
        // window runs from 1500 to 1500 + restartDownMs. With no verification record it starts
        // now.
        const std::uint64_t earliestMs =
            verified != verifiedAtMs_.end() ? verified->second + RestartDelayMs(address) : nowMs;
        FaultRule down;
        down.type = FaultType::Restart;
        down.station = address;
        down.fromMs = std::max(nowMs, earliestMs);
        down.untilMs = down.fromMs + restartDownMs_;
        // Each entry adds its own rule, so an address queued twice gets two windows.
        faults_.Add(down);
    }
    dueRestarts_.clear();
}

void SimFirmwareUpdates::Restarted(SimStation& station, std::uint64_t atMs)
{
    SimTransferReceiver* receiver = Receiver(station.Address());
    if (receiver == nullptr)
        return;
    if (!receiver->ImageVerified()) {
        receiver->Abort();  // a power cycle loses a transfer in progress
        return;
    }
    const auto configuration = receiver->Configuration();
    // The version comes from the image if it carries one, else versionAfterUpdate, else the
    // configured version.
    std::uint32_t version = receiver->TakeVerifiedVersion().value_or(0);
    if (version == 0)
        version = station.Config().versionAfterUpdate;
    if (version == 0)
        version = station.Config().version;
    station.SetVersion(version);
    station.ForgetParameters();  // new firmware starts with its image's settings
    if (station.role() == SimStation::Role::Module)
        static_cast<SimModule&>(station).InstallFirmware(version, configuration);
    ++installs_[station.Address()];
    Install& install = lastInstall_[station.Address()];
    install.atMs = atMs;
    install.image = receiver->Unpacked();
    install.informationOffset.reset();
    if (!configuration.empty())
        install.informationOffset = static_cast<std::size_t>(configuration.data() - receiver->Unpacked().data());
    install.version = version;
}

const SimFirmwareUpdates::Install* SimFirmwareUpdates::LastInstall(std::uint32_t address) const
{
    const auto found = lastInstall_.find(address);
    return found == lastInstall_.end() ? nullptr : &found->second;
}

SimTransferReceiver* SimFirmwareUpdates::Receiver(std::uint32_t address)
{
    const auto found = receivers_.find(address);
    return found == receivers_.end() ? nullptr : &found->second;
}

std::uint32_t SimFirmwareUpdates::Installs(std::uint32_t address) const
{
    const auto found = installs_.find(address);
    return found == installs_.end() ? 0 : found->second;
}

}  // namespace quorfw
