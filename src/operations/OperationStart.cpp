/*
 * Starts the scan and update commands. Each one first hides the identity cells through
 * ResetDisplay. It then checks that a converter is selected and hands the model a worker that runs
 * ScanUpdateWorker with this host. The scan also passes a callback that calls ShowAvailability
 * with false. The update first asks a running operation to stop, and asks the user before it
 * touches a unit of type 3.
 */
#include "operations/OperationStart.h"

#include "model/GridRows.h"
#include "model/PackageAvailability.h"
#include "operations/ScanUpdateWorker.h"
#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "model/UpdateHost.h"

namespace quorfw {

namespace {

constexpr std::uint32_t kUnitTypeWithModules = 3;

MainModel::Worker ScanUpdateWorkerFor(UpdateHost& host)
{
    // The lambda holds the host by reference, so the host must outlive the worker the model runs.
    return [&host](MainModel& model, BusSession& session) { ScanUpdateWorker(model, host, session); };
}

bool ConverterSelected(const MainModel& model)
{
    // A negative index or one past the list both mean no converter. For example, index 2 with two
    // converters returns false.
    return model.converterIndex >= 0 && model.converterIndex < static_cast<int>(model.converters.size());
}

}  // namespace

void ResetDisplay(MainModel& model, UpdateHost& host)
{
    model.infoEnabled = false;
    model.packageDescription.clear();
    model.Cells(kUnitRow).identityVisible = false;
    for (int row = 0; row < kScannedModuleRows; ++row) {
        model.Cells(row).identityVisible = false;
    }
    host.ResetDisplay();
}

MainModel::StartResult StartScan(MainModel& model, UpdateHost& host)
{
    ResetDisplay(model, host);
    if (!ConverterSelected(model)) {
        return MainModel::StartResult::NoConverter;
    }
    return model.StartOperation(false, MainModel::kOwnAddress, ScanUpdateWorkerFor(host),
                                [&] { ShowAvailability(model, host, false); });
}

MainModel::StartResult StartUpdate(MainModel& model, UpdateHost& host)
{
    ResetDisplay(model, host);
    // The stop is requested before the question, so a running operation is asked to stop even when
    // the user then cancels.
    model.RequestStop();
    // The question comes before the converter check, so a type-3 unit is asked about even when no
    // converter is selected.
    if (model.displayed.unit.type == kUnitTypeWithModules &&
        !host.Confirm(kTextUpdateConfirm, LoadUiString(kTextUpdateConfirm))) {
        return MainModel::StartResult::Cancelled;
    }
    if (!ConverterSelected(model)) {
        return MainModel::StartResult::NoConverter;
    }
    return model.StartOperation(true, MainModel::kOwnAddress, ScanUpdateWorkerFor(host));
}

}  // namespace quorfw
