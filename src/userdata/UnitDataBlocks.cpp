/*
 * Widens the short form of unit block 2 into the long form: the short bytes go to the front, and
 * every byte after them stays zero.
 */
#include "userdata/UnitDataBlocks.h"

#include <algorithm>

namespace quorfw {

std::array<std::uint8_t, kUnitBlock2LongSize> WidenUnitBlock2(
    std::span<const std::uint8_t, kUnitBlock2ShortSize> shortForm)
{
    std::array<std::uint8_t, kUnitBlock2LongSize> longForm{};
    std::copy(shortForm.begin(), shortForm.end(), longForm.begin());
    return longForm;
}

}  // namespace quorfw
