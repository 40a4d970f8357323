/*
 * Prepares a session for the unit the last scan showed: one function waits for the unit and falls
 * back to a bus scan when the bus is silent, the other copies the displayed unit's identity and
 * blocks into the session.
 */
#include "operations/DisplayedUnitConnection.h"

#include <cstdint>

#include "model/DisplayedInstallation.h"
#include "operations/ScanUpdateContext.h"
#include "base/UiStringIds.h"
#include "bus/BusDiscovery.h"
#include "bus/BusSession.h"

namespace quorfw {

namespace {

constexpr std::uint32_t kWaitForUnitMs = 3000;
constexpr std::uint32_t kAfterConnectPauseMs = 50;

}  // namespace

bool ConnectToDisplayedUnit(ScanUpdateContext& ctx)
{
    BusSession& session = ctx.session;
    ctx.Log(kTextScanStart);
    std::uint32_t result = WaitForUnit(session, kWaitForUnitMs);
    // Only silence starts the scan; any other result besides kUnitAnswered returns false without
    // one.
    if (result == kBusSilent) {
        ctx.Log(kTextNoUnitAnswer);
        if (ScanBus(session)) {
            ctx.Log(kTextScanFoundStation);
            // A station heard by the scan counts as the unit having answered.
            result = kUnitAnswered;
        } else {
            ctx.Log(kTextScanFoundNothing);
        }
    }
    // The pause runs whether or not a unit was found.
    session.clock().SleepMs(kAfterConnectPauseMs);
    return result == kUnitAnswered;
}

void CopyDisplayedUnit(const DisplayedInstallation& displayed, BusSession& session)
{
    ModuleInfo& unit = session.unit;
    unit.present = displayed.unit.present;
    unit.address = displayed.unit.address;
    unit.type = displayed.unit.type;
    unit.version = displayed.unit.version;
    unit.serial = displayed.unit.serial;
    unit.reserved = displayed.unit.reserved;
    unit.recognised = displayed.unit.recognised;
    session.unitInformation = displayed.unitInformation;
    session.unitExtraBlock = displayed.unitExtraBlock;
}

}  // namespace quorfw
