/*
 * Classifies a grid row's station for its icon and name, and builds the row's tool tip.
 * StationKindOf decides by row first and by module type after that. StationKindText names the
 * kind, and StationToolTip combines that name with the bus address and, for a module row, the row
 * number.
 */
#include "model/StationKind.h"

#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "bus/DeviceTypes.h"
#include "model/GridRows.h"
#include "model/MainModel.h"

namespace quorfw {

StationKind StationKindOf(int row, std::uint32_t type)
{
    // The unit row is always the control unit, whatever type it reports.
    if (row == kUnitRow) {
        return StationKind::ControlUnit;
    }
    switch (type) {
    case kModuleTypeFingerScanner:
    case kModuleTypeFingerScannerOld:
        return StationKind::FingerScanner;
    case kModuleTypeKeypad:
        return StationKind::Keypad;
    default:
        return StationKind::OtherReader;
    }
}

bool RowHoldsStation(const RowCells& cells)
{
    // Either a nonzero address or a serial number is enough for the row to count as a station.
    return cells.address != 0 || !cells.identity.serial.empty();
}

std::string StationKindText(StationKind kind)
{
    switch (kind) {
    case StationKind::ControlUnit:
        return LoadUiString(kTextStationControlUnit);
    case StationKind::FingerScanner:
        return LoadUiString(kTextStationFingerScanner);
    case StationKind::Keypad:
        return LoadUiString(kTextStationKeypad);
    case StationKind::OtherReader:
        // OtherReader falls through to the return below, which also covers any value outside the
        // enum.
        break;
    }
    return LoadUiString(kTextStationOtherReader);
}

std::string StationToolTip(int row, const RowCells& cells)
{
    const std::string kind = StationKindText(StationKindOf(row, cells.type));
    if (row == kUnitRow) {
        return FormatUiString(kTextStationUnitTip, kind, cells.address);
    }
    // A module's tip also gets the row as its slot number.
    return FormatUiString(kTextStationModuleTip, kind, cells.address, row);
}

}  // namespace quorfw
