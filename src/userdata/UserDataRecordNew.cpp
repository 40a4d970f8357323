/*
 * Handles the larger user record: the older record's fields, plus a little-endian 16-bit extra
 * mask at kExtraMaskOffset. The older fields are decoded and encoded through USERDATARECORD, so
 * both layouts agree on them. The extra mask holds the template bits for slots from
 * kFirstExtraSlot up to kSlots. FromOlder lifts an older record into this form with an empty extra
 * mask.
 */
#include "userdata/UserDataRecordNew.h"

#include <algorithm>

#include "base/LittleEndian.h"

namespace quorfw {

std::optional<USERDATARECORDNEW> USERDATARECORDNEW::Read(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < kSize) {
        return std::nullopt;
    }
    // The dereference of the older read below relies on the length check above, which also covers
    // USERDATARECORD::kSize.
    const auto older = USERDATARECORD::Read(bytes);
    USERDATARECORDNEW record;
    record.userNumber = older->userNumber;
    record.byte1 = older->byte1;
    record.templateMask = older->templateMask;
    record.name = older->name;
    record.extraMask = ReadLe16(&bytes[kExtraMaskOffset]);
    return record;
}

std::array<std::uint8_t, USERDATARECORDNEW::kSize> USERDATARECORDNEW::Bytes() const
{
    // The fields are given in the older record's declaration order, so that its Bytes() lays out
    // the shared head.
    const USERDATARECORD older{userNumber, byte1, templateMask, name};
    const auto head = older.Bytes();
    std::array<std::uint8_t, kSize> out{};
    // Only the older head and the extra mask are written; any other byte of out stays zero.
    std::copy(head.begin(), head.end(), out.begin());
    WriteLe16(&out[kExtraMaskOffset], extraMask);
    return out;
}

USERDATARECORDNEW USERDATARECORDNEW::FromOlder(const USERDATARECORD& older)
{
    USERDATARECORDNEW record;
    record.userNumber = older.userNumber;
    record.byte1 = older.byte1;
    record.templateMask = older.templateMask;
    record.name = older.name;
    // The last name byte is forced to zero, so the name always ends in a terminator and NameText
    // gives at most the array size minus one characters.
    record.name.back() = 0;
    record.extraMask = 0;
    return record;
}

std::string USERDATARECORDNEW::NameText() const
{
    const auto end = std::find(name.begin(), name.end(), std::uint8_t{0});
    return std::string(name.begin(), end);
}

bool USERDATARECORDNEW::HasTemplateInSlot(unsigned slot) const
{
    if (slot < kFirstExtraSlot) {
        return MaskHasSlot(templateMask, slot);
    }
    if (slot < kSlots) {
        // Slots from kFirstExtraSlot on map to extraMask bits counted from 0. For example, slot
        // kFirstExtraSlot + 2 tests bit 2.
        return ((extraMask >> (slot - kFirstExtraSlot)) & 1u) != 0;
    }
    return false;
}

}  // namespace quorfw
