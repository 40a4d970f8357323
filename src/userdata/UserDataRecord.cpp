/*
 * Converts a user record to and from its fixed-size byte layout. The layout holds the user number,
 * byte1, a little-endian 32-bit template mask and a fixed name array, each at its own offset
 * constant. NameText and HasTemplateInSlot work on the decoded fields.
 */
#include "userdata/UserDataRecord.h"

#include <algorithm>

#include "base/LittleEndian.h"

namespace quorfw {

std::optional<USERDATARECORD> USERDATARECORD::Read(std::span<const std::uint8_t> bytes)
{
    // A span shorter than kSize gives nothing back. A longer span is read only in its first kSize
    // bytes.
    if (bytes.size() < kSize) {
        return std::nullopt;
    }
    USERDATARECORD record;
    record.userNumber = bytes[kUserNumberOffset];
    record.byte1 = bytes[kByte1Offset];
    record.templateMask = ReadLe32(&bytes[kTemplateMaskOffset]);
    std::copy_n(&bytes[kNameOffset], kNameSize, record.name.begin());
    return record;
}

std::array<std::uint8_t, USERDATARECORD::kSize> USERDATARECORD::Bytes() const
{
    std::array<std::uint8_t, kSize> out{};
    out[kUserNumberOffset] = userNumber;
    out[kByte1Offset] = byte1;
    WriteLe32(&out[kTemplateMaskOffset], templateMask);
    std::copy(name.begin(), name.end(), out.begin() + kNameOffset);
    return out;
}

std::string USERDATARECORD::NameText() const
{
    // The name ends at the first zero byte. If the array holds no zero, all of its bytes become
    // the text.
    const auto end = std::find(name.begin(), name.end(), std::uint8_t{0});
    return std::string(name.begin(), end);
}

bool USERDATARECORD::HasTemplateInSlot(unsigned slot) const
{
    return MaskHasSlot(templateMask, slot);
}

}  // namespace quorfw
