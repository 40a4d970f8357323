#pragma once

#include <cstdint>
#include <string>

namespace quorfw {

struct RowCells;

// What a grid row's station is, for its icon; the order is that of the icons in the
// stations strip (data/images/stations.png).
enum class StationKind { ControlUnit = 0, FingerScanner = 1, Keypad = 2, OtherReader = 3 };

// The unit row holds the control unit; a module row's type decides the rest. A module whose
// type is not known (its information read failed) counts as some other reader.
[[nodiscard]] StationKind StationKindOf(int row, std::uint32_t type);

// The row's cells show a station: a slot a scan found empty is shown with empty cells.
[[nodiscard]] bool RowHoldsStation(const RowCells& cells);

// The kind's name in the user's language.
[[nodiscard]] std::string StationKindText(StationKind kind);

// The tool tip of a row that shows a station: its kind, bus address and, for a module, its
// slot (numbered as the command line numbers it).
[[nodiscard]] std::string StationToolTip(int row, const RowCells& cells);

}  // namespace quorfw
