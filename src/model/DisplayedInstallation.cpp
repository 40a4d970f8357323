/*
 * Copies the scanned unit and modules from a live BusSession into the window's own copy, clearing
 * each copied row's offered mark. It also tells whether any present row is still marked.
 */
#include "model/DisplayedInstallation.h"

namespace quorfw {

void DisplayedInstallation::CopyUnitFrom(const BusSession& session)
{
    unit.present = session.unit.present;
    unit.serial = session.unit.serial;
    unit.type = session.unit.type;
    unit.version = session.unit.version;
    unit.address = session.unit.address;
    // Here reserved is the offered mark, so a fresh copy starts unmarked.
    unit.reserved = 0;
    unit.recognised = session.unit.recognised;
    unitInformation = session.unitInformation;
    unitExtraBlock = session.unitExtraBlock;
}

void DisplayedInstallation::CopyInstallationFrom(const BusSession& session)
{
    CopyUnitFrom(session);
    moduleCount = session.moduleCount;
    // The count can come from a station's own block; never copy past the four slots.
    for (std::size_t i = 0; i < CountedSlots(session); ++i) {
        modules[i] = session.modules[i];
        modules[i].reserved = 0;
    }
}

bool DisplayedInstallation::AnyUpdateOffered() const
{
    // The unit row is checked first, then only rows 0-3 (kScannedModuleRows). Marks on rows 4-7
    // never count.
    if (unit.present != 0 && UpdateOffered(kUnitRow)) {
        return true;
    }
    for (int row = 0; row < kScannedModuleRows; ++row) {
        if (Row(row).present != 0 && UpdateOffered(row)) {
            return true;
        }
    }
    return false;
}

}  // namespace quorfw
