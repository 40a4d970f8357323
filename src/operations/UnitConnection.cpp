/*
 * Finds the unit on the bus and prepares the session for an operation on it. FindUnit listens for
 * the unit and falls back to a roll call when the bus stays silent. ConnectToUnit builds on it: it
 * announces the link key, identifies the unit and reads the unit information.
 * ConnectToDisplayedUnit reuses what the last scan showed instead of reading the unit again.
 */
#include "operations/UnitConnection.h"

#include <cstdint>

#include "base/UiStringIds.h"
#include "bus/BusDiscovery.h"
#include "bus/BusSession.h"
#include "bus/ModuleIdentity.h"
#include "model/DisplayedInstallation.h"
#include "model/GridRows.h"
#include "model/MainModel.h"
#include "operations/OperationContext.h"

namespace quorfw {

namespace {

constexpr std::uint32_t kWaitForUnitMs = 3000;
constexpr std::uint32_t kAfterDiscoveryPauseMs = 50;

// Copies field by field, so any other fields of session.unit keep their session values.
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

}  // namespace

bool FindUnit(OperationContext& context)
{
    BusSession& session = context.session;
    std::uint32_t result = WaitForUnit(session, kWaitForUnitMs);
    // A station heard in the roll call counts as the unit answering.
    if (result == kBusSilent) {
        context.Step(kTextNoUnitAnswer);
        if (ScanBus(session)) {
            context.Step(kTextScanFoundStation);
            result = kUnitAnswered;
        } else {
            context.Step(kTextScanFoundNothing);
        }
    }
    // The pause runs whether or not anything answered.
    session.clock().SleepMs(kAfterDiscoveryPauseMs);
    return result == kUnitAnswered;
}

bool ConnectToUnit(OperationContext& context, const std::function<void()>& beforeInformation,
                   const std::function<void()>& afterInformation)
{
    BusSession& session = context.session;
    context.Step(kTextScanStart);
    // Short-circuits: no key is announced when the unit was not found.
    if (!FindUnit(context) || !session.AnnounceLinkKey(BusSession::kAnnounceAll)) {
        return false;
    }
    // An absent unit skips identification but still goes on to the information read.
    if (session.unit.present != 0) {
        if (!Identify(session, kIdentifyUnit)) {
            return false;
        }
        context.ShowRow(kUnitRow, true);
    }
    if (beforeInformation) {
        beforeInformation();
    }
    if (!ReadModuleInfo(session, kUnitInformationSlot)) {
        return false;
    }
    if (afterInformation) {
        afterInformation();
    }
    return true;
}

bool ConnectToDisplayedUnit(OperationContext& context)
{
    context.Step(kTextScanStart);
    const bool found = FindUnit(context);
    // Copied even when the unit was not found; only the return value reports that.
    CopyDisplayedUnit(context.model.displayed, context.session);
    return found;
}

}  // namespace quorfw
