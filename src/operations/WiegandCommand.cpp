/*
 * The Wiegand command is enabled only while idle with a Wiegand unit displayed. Its settings go
 * into the displayed unit's blocks before the worker starts.
 */
#include "operations/WiegandCommand.h"

#include "model/WiegandSettings.h"
#include "operations/WiegandWorker.h"

namespace quorfw {

bool CanEditWiegand(const MainModel& model)
{
    return !model.Busy() && model.displayed.unit.type == kWiegandUnitType;
}

MainModel::StartResult StartWiegand(MainModel& model, UpdateHost& host, const WiegandSettings& settings)
{
    // Stored first, so they stay when the start is refused.
    StoreWiegandSettings(settings, model.displayed);
    return model.StartOperation(true, MainModel::kWiegandOwnAddress,
                                [&host](MainModel& m, BusSession& session) { WiegandWorker(m, host, session); });
}

}  // namespace quorfw
