/*
 * Maps the options dialog's check states to stored integers and back, with each state at its box's
 * index in kOptionCheckBoxes.
 */
#include "model/OptionChecks.h"

#include "base/SettingsStore.h"

namespace quorfw {

OptionChecks ReadOptionChecks(const SettingsStore& settings)
{
    OptionChecks checks{};
    for (std::size_t k = 0; k < kOptionCheckBoxes.size(); ++k) {
        const OptionCheckBox& box = kOptionCheckBoxes[k];
        checks[k] = settings.ReadInt(box.setting, box.defaultChecked ? 1 : 0) != 0;
    }
    return checks;
}

bool WriteOptionChecks(SettingsStore& settings, const OptionChecks& checks)
{
    bool written = true;
    for (std::size_t k = 0; k < kOptionCheckBoxes.size(); ++k) {
        // The write comes before `&& written` so that one failed box does not skip the later
        // boxes; any failure still makes the result false.
        written = settings.WriteInt(kOptionCheckBoxes[k].setting, checks[k] ? 1 : 0) && written;
    }
    return written;
}

}  // namespace quorfw
