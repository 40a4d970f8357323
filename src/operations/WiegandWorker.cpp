/*
 * Runs the Wiegand write on the operation's worker thread. It connects to the displayed unit
 * through a scoped context, copies that unit into the session, and sends the configuration if the
 * link key was taken. It then reports the outcome, clears progress, records success and ends the
 * operation.
 */
#include "operations/WiegandWorker.h"

#include <cstdint>

#include "model/MainModel.h"
#include "operations/ScanUpdateContext.h"
#include "base/UiStringIds.h"
#include "bus/BusSession.h"
#include "bus/UnitConfiguration.h"
#include "operations/DisplayedUnitConnection.h"
#include "operations/OperationOutcome.h"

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

void WiegandWorker(MainModel& model, UpdateHost& host, BusSession& session)
{
    int code = kWiegandNotConnected;
    {
        ScanUpdateContext ctx(model, host, session);
        const bool connected = ConnectToDisplayedUnit(ctx);
        // The copy is made even when the connect failed.
        CopyDisplayedUnit(model.displayed, session);
        if (connected && session.AnnounceLinkKey(BusSession::kAnnounceAll)) {
            code = WriteUnitConfiguration(session) ? kWiegandWritten : kWiegandNotConfirmed;
        }
    }
    const std::uint32_t text = OutcomeText(code);
    ReportOperationOutcome(model, host, text, LoadUiString(text), code);
    host.SetProgress(0);
    model.lastOperationSucceeded = code == kWiegandWritten;
    model.EndOperation();  // closes the converter; the session is gone from here on
    host.OperationEnded(code == kWiegandWritten);
}

}  // namespace quorfw
