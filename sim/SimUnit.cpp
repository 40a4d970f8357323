/*
 * Builds the simulated unit's information and extra blocks at construction and lets a
 * configuration write replace parts of them. A supplied 94-byte information block is copied as is;
 * any other size builds it from the configuration byte, version, kind code and up to four module
 * addresses. The extra block is taken only when exactly 64 bytes are supplied, otherwise it stays
 * zero.
 */
#include "sim/SimUnit.h"

#include <algorithm>

#include "base/LittleEndian.h"

namespace quorfw {

SimUnit::SimUnit(const StationConfig& config, const std::vector<std::uint32_t>& moduleAddresses,
                 std::uint32_t randomSeed)
    : SimStation(config, randomSeed)
{
    if (config.information.size() == kInformationBytes) {
        std::copy(config.information.begin(), config.information.end(), information_.begin());
    } else {
        information_[kConfigurationOffset] = config.configuration;
        WriteLe32(&information_[kVersionOffset], config.version);
        std::uint16_t count = 0;
        for (std::size_t slot = 0; slot < moduleAddresses.size() && slot < 4; ++slot) {
            WriteLe32(&information_[kModuleAddressesOffset + 4 * slot], moduleAddresses[slot]);
            // The count includes only non-zero addresses, so a list of 5, 0, 9 gives 2.
            count = static_cast<std::uint16_t>(count + (moduleAddresses[slot] != 0 ? 1 : 0));
        }
        information_[kKindCodeOffset] = config.kindCode;
        WriteLe16(&information_[kModuleCountOffset], count);
    }
    if (config.extraBlock.size() == kExtraBytes) {
        std::copy(config.extraBlock.begin(), config.extraBlock.end(), extra_.begin());
    }
}

bool SimUnit::TakeConfiguration(std::span<const std::uint8_t> data)
{
    constexpr std::uint8_t kFormat = 2;
    constexpr std::size_t kExtraOffset = 8;
    // The write must be exactly 72 bytes with format byte 2, and it is taken only by a kind 0x0B
    // unit.
    if (information_[kKindCodeOffset] != kWiegandKindCode || data.size() != kConfigurationWriteBytes ||
        data[0] != kFormat) {
        return false;
    }
    // Write bytes 1 to 4 land at information bytes 82, 83, 81 and 84, in that order. Byte 5 is not
    // stored, and bytes 8 to 71 become the extra block.
    information_[82] = data[1];
    information_[83] = data[2];
    information_[81] = data[3];
    information_[84] = data[4];
    information_[kModuleCountOffset] = data[6];
    information_[kModuleCountOffset + 1] = data[7];
    std::copy_n(data.begin() + kExtraOffset, kExtraBytes, extra_.begin());
    return true;
}

}  // namespace quorfw
