/*
 * Builds, reads and checks a template buffer. The first two bytes hold the buffer's total length
 * as a little-endian 16-bit value, head included. Byte 2 holds the slot number, and the template
 * bytes follow from kTemplateBufferHeadSize on. MakeTemplateBuffer writes this layout. The other
 * functions read it back, and IsWellFormedTemplateBuffer checks that the stored length and slot
 * agree with the buffer itself.
 */
#include "userdata/TemplateBuffer.h"

#include <algorithm>

#include "base/LittleEndian.h"

namespace quorfw {

std::optional<TemplateBuffer> MakeTemplateBuffer(unsigned slot, std::span<const std::uint8_t> data)
{
    // The slot has to fit the single byte it is stored in, so 256 and above is refused.
    if (data.size() > kTemplateDataMax || slot > 0xFF) {
        return std::nullopt;
    }
    TemplateBuffer buffer(kTemplateBufferHeadSize + data.size());
    WriteLe16(buffer.data(), static_cast<std::uint16_t>(buffer.size()));
    buffer[2] = static_cast<std::uint8_t>(slot);
    std::copy(data.begin(), data.end(), buffer.begin() + kTemplateBufferHeadSize);
    return buffer;
}

std::uint16_t TemplateBufferLength(const TemplateBuffer& buffer)
{
    // A buffer of 0 or 1 bytes has no length field and reads as length 0.
    return buffer.size() < 2 ? std::uint16_t{0} : ReadLe16(buffer.data());
}

std::span<const std::uint8_t> TemplateData(const TemplateBuffer& buffer)
{
    if (buffer.size() < kTemplateBufferHeadSize) {
        return {};
    }
    return std::span(buffer).subspan(kTemplateBufferHeadSize);
}

bool IsWellFormedTemplateBuffer(const TemplateBuffer& buffer, unsigned slot)
{
    // The stored length must equal the real size. With 10 data bytes, the length field holds
    // kTemplateBufferHeadSize + 10, and the check passes only if the buffer still has exactly that
    // many bytes.
    return buffer.size() >= kTemplateBufferHeadSize && buffer.size() <= 0xFFFF &&
           TemplateBufferLength(buffer) == buffer.size() && buffer[2] == slot;
}

}  // namespace quorfw
