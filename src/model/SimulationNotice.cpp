/*
 * Tells whether the selected converter is the simulated one, and builds the window caption that
 * marks a simulation.
 */
#include "model/SimulationNotice.h"

#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "bus/ConverterHub.h"
#include "model/MainModel.h"

namespace quorfw {

bool RunsOnSimulation(const MainModel& model)
{
    // An index outside the list, such as -1 for no selection, counts as not simulated.
    if (model.converterIndex < 0 || model.converterIndex >= static_cast<int>(model.converters.size())) {
        return false;
    }
    const std::string& id = model.converters[static_cast<std::size_t>(model.converterIndex)];
    return ConverterHub::KindOfId(id) == ConverterHub::Kind::Simulated;
}

std::string WindowCaption(bool simulated)
{
    const std::string caption = LoadUiString(kTextWindowCaption);
    // The plain caption becomes the argument of the simulation format string.
    return simulated ? FormatUiString(kTextSimulationCaption, caption) : caption;
}

}  // namespace quorfw
