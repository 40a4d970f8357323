#include "operations/WiegandOperation.h"

#include <cstdint>

#include "base/UiStringIds.h"
#include "bus/BusCommandCodes.h"
#include "bus/BusSession.h"
#include "bus/UnitConfiguration.h"
#include "model/WiegandSettings.h"
#include "operations/OperationContext.h"
#include "operations/UnitConnection.h"

namespace quorfw {

namespace {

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

}  // namespace

void WiegandWorker(OperationContext& context)
{
    BusSession& session = context.session;
    int code = kWiegandNotConnected;
    if (ConnectToDisplayedUnit(context) && session.AnnounceLinkKey(BusSession::kAnnounceAll)) {
        code = WriteUnitConfiguration(session) ? kWiegandWritten : kWiegandNotConfirmed;
    }
    const std::uint32_t text = OutcomeText(code);
    context.ReportOutcome(text, LoadUiString(text), code);
    context.End(code == kWiegandWritten);
}

MainModel::StartResult StartWiegand(MainModel& model, UpdateHost& host, const WiegandSettings& settings)
{
    StoreWiegandSettings(settings, model.displayed);
    return model.StartOperation(true, kToolAddressForUnit, OperationWorker(host, WiegandWorker));
}

}  // namespace quorfw
