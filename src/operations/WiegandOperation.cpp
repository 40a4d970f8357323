/*
 * Writes the Wiegand settings to the displayed unit and records the change in the site book
 * record. StartWiegand captures the unit's values before and after storing, then starts a worker
 * that puts that change into the record before WiegandWorker writes, marks acknowledgement,
 * reports and ends.
 */
#include "operations/WiegandOperation.h"

#include <cstdint>
#include <string>

#include "base/UiStringIds.h"
#include "bus/BusCommandCodes.h"
#include "bus/BusSession.h"
#include "bus/UnitConfiguration.h"
#include "model/WiegandSettings.h"
#include "operations/OperationContext.h"
#include "operations/UnitConnection.h"

namespace quorfw {

namespace {

// Any code besides written and not confirmed, including not connected, gets the no-unit text.
std::uint32_t OutcomeText(int code)
{
    switch (code) {
    case kWiegandWritten:
        return kTextWiegandWritten;
    case kWiegandNotConfirmed:
        return kTextWiegandNotConfirmed;
    default:
        return kTextNothingSentNoUnit;
    }
}

// Scanner slots with an empty serial are skipped; the others become "serial:facility code", e.g.
// serial AB with code 12 gives "AB:12".
WiegandValues ValuesOf(const WiegandSettings& settings)
{
    WiegandValues values{settings.oemCodeLength, settings.oemCode,      settings.facilityCodeLength,
                         settings.userIdLength,  settings.facilityCode, {}};
    for (std::size_t i = 0; i < kWiegandScanners; ++i) {
        if (!settings.scannerSerial[i].empty()) {
            values.scanners.push_back(settings.scannerSerial[i] + ":" +
                                      std::to_string(settings.scannerFacilityCode[i]));
        }
    }
    return values;
}

}  // namespace

void WiegandWorker(OperationContext& context)
{
    BusSession& session = context.session;
    context.siteBookRecord.kind = OperationKind::Wiegand;
    int code = kWiegandNotConnected;
    // The announcement runs only after a successful connect, and the configuration only after both
    // succeed.
    if (ConnectToDisplayedUnit(context) && session.AnnounceLinkKey(BusSession::kAnnounceAll)) {
        code = WriteUnitConfiguration(session) ? kWiegandWritten : kWiegandNotConfirmed;
    }
    const std::uint32_t text = OutcomeText(code);
    // Only a record carrying a change gets the acknowledgement.
    if (context.siteBookRecord.wiegand) {
        context.siteBookRecord.wiegand->acknowledged = code == kWiegandWritten;
    }
    context.ReportOutcome(text, LoadUiString(text), code);
    context.End(code == kWiegandWritten);
}

MainModel::StartResult StartWiegand(MainModel& model, UpdateHost& host, const WiegandSettings& settings)
{
    // The site book keeps what the unit held before and what was sent.
    WiegandChange change;
    // After is read back from the blocks, so it holds what they actually keep rather than the
    // settings passed in.
    change.before = ValuesOf(WiegandSettingsFromUnit(model.displayed));
    StoreWiegandSettings(settings, model.displayed);
    change.after = ValuesOf(WiegandSettingsFromUnit(model.displayed));
    return model.StartOperation(true, kToolAddressForUnit, OperationWorker(host, [change](OperationContext& context) {
                                    context.siteBookRecord.wiegand = change;
                                    WiegandWorker(context);
                                }));
}

}  // namespace quorfw
