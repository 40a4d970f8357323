/*
 * Builds the container the device firmware command programs and wraps it for transfer.
 * BuildDeviceContainer lays the image, BCD version, settings block and value words into a zeroed
 * buffer at fixed offsets. PackDeviceContainer compresses a container and puts the 12-byte header
 * in front of it.
 */
#include "programming/DeviceContainer.h"

#include <algorithm>

#include "base/LittleEndian.h"
#include "programming/ImageCompression.h"

namespace quorfw {

std::uint32_t DeviceValueFromText(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    std::uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
    // Negates in unsigned arithmetic: "-5" gives 0xFFFFFFFB.
    return negative ? 0u - value : value;
}

std::optional<std::vector<std::uint8_t>> BuildDeviceContainer(std::span<const std::uint8_t> image,
                                                              std::uint32_t versionBcd,
                                                              std::span<const std::uint8_t> settings,
                                                              std::span<const std::string> values)
{
    // Both checks guard the copies below. The image must end before kDeviceVersionOffset, and
    // copy_n needs 388 settings bytes.
    if (image.size() > kDeviceImageArea || settings.size() < kDeviceSettingsLength)
        return std::nullopt;

    const std::size_t valueCount = std::min(values.size(), kMaxDeviceValues);
    // The length depends only on the value count: 3 values give 1048976 + 12 = 1048988 bytes.
    const std::size_t length = kDeviceValuesOffset + 4 * valueCount;
    // Zero fill leaves the unused part of the image area, and any unwritten field, at 0.
    std::vector<std::uint8_t> container(length, 0);
    WriteLe32(&container[kDeviceContainerLengthOffset], static_cast<std::uint32_t>(length));
    WriteLe32(&container[kDeviceContainerFormatOffset], kDeviceContainerFormat);
    std::copy(image.begin(), image.end(), container.begin() + kDeviceImageOffset);
    WriteLe32(&container[kDeviceVersionOffset], versionBcd);
    std::copy_n(settings.begin(), kDeviceSettingsLength, container.begin() + kDeviceSettingsOffset);
    for (std::size_t i = 0; i < valueCount; ++i)
        WriteLe32(&container[kDeviceValuesOffset + 4 * i], DeviceValueFromText(values[i]));
    return container;
}

std::vector<std::uint8_t> PackDeviceContainer(std::span<const std::uint8_t> container)
{
    const PackedImage packed = CompressImage(container);
    std::vector<std::uint8_t> out(kDevicePackHeaderLength + packed.bytes.size());
    // The first word counts the header too: a 500-byte packed body gives 512.
    WriteLe32(&out[0], static_cast<std::uint32_t>(packed.bytes.size() + kDevicePackHeaderLength));
    WriteLe32(&out[4], 0);
    WriteLe32(&out[8], static_cast<std::uint32_t>(container.size()));
    std::copy(packed.bytes.begin(), packed.bytes.end(), out.begin() + kDevicePackHeaderLength);
    return out;
}

}  // namespace quorfw
