/*
 * Matches the package list against a bus scan. FillPackageSelector lists the packages that apply
 * to every station found, and SameInstallation tells whether a scan found what the window shows.
 */
#include "model/PackageSelector.h"

#include <algorithm>
#include <cstdint>

#include "model/MainModel.h"
#include "model/UpdateHost.h"
#include "bus/BusSession.h"

namespace quorfw {

namespace {

bool PackageFits(const UpdateFile& package, const BusSession& session, int needed)
{
    int count = 0;
    // Stops at the first present module the package does not apply to, so the count falls short
    // and the package is left out. Example: unit plus two modules gives needed 3; a package
    // fitting the unit and module 0 but not module 1 counts 2 and is not listed.
    for (std::size_t i = 0; i < CountedSlots(session); ++i) {
        const ModuleInfo& slot = session.modules[i];
        if (slot.present == 0) {
            continue;
        }
        if (!package.AppliesToSerial(slot.serial)) {
            break;
        }
        ++count;
    }
    if (session.unit.present != 0 && package.AppliesToSerial(session.unit.serial)) {
        ++count;
    }
    return count == needed;
}

}  // namespace

bool FillPackageSelector(MainModel& model, UpdateHost& host, const BusSession& session)
{
    // Counts the unit and the present modules of the counted slots, the same stations PackageFits
    // walks.
    int needed = session.unit.present != 0 ? 1 : 0;
    for (std::size_t i = 0; i < CountedSlots(session); ++i) {
        needed += session.modules[i].present != 0 ? 1 : 0;
    }

    model.selector.clear();
    // Nothing is selected after the refill, so the Info button and availability wait for a new
    // pick.
    model.selectorIndex = -1;
    for (std::size_t k = 0; k < model.packages.size(); ++k) {
        const UpdateFile& package = model.packages[k];
        if (PackageFits(package, session, needed)) {
            model.selector.push_back(SelectorEntry{package.GetName(), static_cast<int>(k)});
        }
    }
    host.SetPackageSelector(model.selector);
    return !model.selector.empty();
}

bool SameInstallation(const MainModel& model, const BusSession& session)
{
    // An absent unit compares as address 0.
    const std::uint32_t unitAddress = session.unit.present != 0 ? session.unit.address : 0;
    if (model.displayed.unit.address != unitAddress) {
        return false;
    }
    for (int row = 0; row < kScannedModuleRows; ++row) {
        const ModuleInfo& shown = model.displayed.Row(row);
        if (shown.present == 0) {
            continue;
        }
        // Searches all module slots of the session. Only the shown modules are looked for, so a
        // session with extra modules still counts as the same installation.
        const bool found = std::any_of(session.modules.begin(), session.modules.end(), [&](const ModuleInfo& slot) {
            return slot.present != 0 && slot.address == shown.address;
        });
        if (!found) {
            return false;
        }
    }
    return true;
}

}  // namespace quorfw
