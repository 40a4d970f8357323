#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/UiStringIds.h"

namespace quorfw {

class SettingsStore;

// One check box of the options dialog: its control id, its text and the setting that keeps
// its state.
struct OptionCheckBox {
    int controlId;
    std::uint32_t textId;
    std::string_view setting;
    bool defaultChecked;
};

inline constexpr int kShowAtStartControlId = 1070;
inline constexpr int kSafetyBackupControlId = 1071;

// The product lines in the order they are shown, then the start-up box and the safety backup
// before an update or a restore ("SafetyBackup", on unless turned off). Which lines are
// checked is only kept: a download always asks for every hardware code. Line C (1053) is
// restored from and stored under the same value, "lnc", so its box shows what was stored.
inline constexpr std::array<OptionCheckBox, 9> kOptionCheckBoxes{{
    {1049, kTextProductLineA, "lna", false},
    {1051, kTextProductLineB, "lnb", false},
    {1053, kTextProductLineC, "lnc", false},
    {1056, kTextProductLineD, "lnd", false},
    {1041, kTextProductLineE, "lne", false},
    {1055, kTextProductLineG, "lng", false},
    {1054, kTextProductLineH, "lnh", false},
    {kShowAtStartControlId, kTextShowOptionsAtStart, "ShowDownload", true},
    {kSafetyBackupControlId, kTextSafetyBackupOption, "SafetyBackup", true},
}};

// The boxes of the product-line group; the others stand below it.
[[nodiscard]] constexpr bool IsProductLineBox(const OptionCheckBox& box)
{
    return box.controlId != kShowAtStartControlId && box.controlId != kSafetyBackupControlId;
}

// The check states, in the order of kOptionCheckBoxes.
using OptionChecks = std::array<bool, kOptionCheckBoxes.size()>;

// The stored states; an absent value gives the box's default, any value but 0 is checked.
[[nodiscard]] OptionChecks ReadOptionChecks(const SettingsStore& settings);

// Stores every state as 1 or 0; false when a value could not be written.
[[nodiscard]] bool WriteOptionChecks(SettingsStore& settings, const OptionChecks& checks);

}  // namespace quorfw
