/*
 * Holds a module's information block. When the configured block has exactly the expected size it
 * is copied whole; otherwise the block is built from the configured version, as much of the serial
 * as fits, and a has-name flag. Installing firmware overwrites the start of the block with the
 * image's configuration and then writes the new version on top.
 */
#include "sim/SimModule.h"

#include <algorithm>

#include "base/LittleEndian.h"

namespace quorfw {

SimModule::SimModule(const StationConfig& config, std::uint32_t randomSeed) : SimStation(config, randomSeed)
{
    // Only an exact-size block is taken as is; any other size falls back to building the block
    // from fields.
    if (config.information.size() == kInformationBytes) {
        std::copy(config.information.begin(), config.information.end(), information_.begin());
        return;
    }
    WriteLe32(&information_[kVersionOffset], config.version);
    // A longer serial is cut to the field's size; a shorter one leaves the rest at its initial
    // value.
    const std::size_t serialBytes = std::min(config.serial.size(), kSerialBytes);
    std::copy_n(config.serial.begin(), serialBytes, information_.begin() + kSerialOffset);
    if (!config.name.empty()) {
        information_[kFlagsOffset] |= kFlagHasName;
    }
}

void SimModule::InstallFirmware(std::uint32_t version, std::span<const std::uint8_t> configuration)
{
    // At most the block's size is copied; the version is written afterwards, so it wins over
    // whatever the image held there.
    std::copy_n(configuration.begin(), std::min(configuration.size(), information_.size()), information_.begin());
    WriteLe32(&information_[kVersionOffset], version);
}

}  // namespace quorfw
