/*
 * Converts between WiegandSettings and the displayed installation's byte blocks, and derives the
 * frame length shown to the user. Reading and storing use the same layout: the three lengths, the
 * OEM code and the little-endian facility code word sit in the unit information block. Each
 * scanner has a 16-byte entry in the extra block, made of 14 serial bytes followed by a
 * little-endian facility code. Serials are written through ScannerSerialEntryText, one byte per
 * character.
 */
#include "model/WiegandSettings.h"

#include <algorithm>

#include "model/DisplayedInstallation.h"
#include "base/Utf8.h"
#include "base/LittleEndian.h"
#include "packages/VersionNumber.h"

namespace quorfw {

namespace {

// Added to the field lengths for a whole frame: lengths 8, 8 and 16 make 34 bits.
constexpr std::uint32_t kParityBits = 2;

// The four entries must fill the extra block exactly, and the facility code word must end inside
// the information block.
static_assert(kWiegandScanners * kWiegandScannerEntryBytes == BusSession::kUnitExtraBytes);
static_assert(kWiegandFacilityCodeOffset + 2 <= BusSession::kUnitInformationBytes);

std::size_t EntryOffset(std::size_t scanner)
{
    // Scanner 2's entry, for example, starts at byte 32.
    return scanner * kWiegandScannerEntryBytes;
}

}  // namespace

WiegandSettings WiegandSettingsFromUnit(const DisplayedInstallation& displayed)
{
    const auto& information = displayed.unitInformation;
    const auto& extra = displayed.unitExtraBlock;
    WiegandSettings s;
    s.serialNumber = displayed.unit.serial;
    s.unitVersionText = VersionText(displayed.unit.version);
    s.oemCodeLength = information[kWiegandOemCodeLengthOffset];
    s.facilityCodeLength = information[kWiegandFacilityCodeLengthOffset];
    s.userIdLength = information[kWiegandUserIdLengthOffset];
    // The OEM code byte is ignored while its length is 0.
    s.oemCode = s.oemCodeLength != 0 ? information[kWiegandOemCodeOffset] : 0;
    s.facilityCode = ReadLe16(&information[kWiegandFacilityCodeOffset]);
    s.RecomputeTotalBits();
    for (std::size_t i = 0; i < kWiegandScanners; ++i) {
        const std::uint8_t* entry = &extra[EntryOffset(i)];
        // Only an entry starting with '9' gives a serial, taken as its 14 raw bytes; the facility
        // code after it is read either way.
        if (entry[0] == kScannerSerialFirstChar) {
            s.scannerSerial[i].assign(entry, entry + kWiegandScannerSerialChars);
        }
        s.scannerFacilityCode[i] = ReadLe16(entry + kWiegandScannerSerialChars);
    }
    return s;
}

void StoreWiegandSettings(const WiegandSettings& settings, DisplayedInstallation& displayed)
{
    auto& information = displayed.unitInformation;
    auto& extra = displayed.unitExtraBlock;
    // Zeroing first leaves every skipped scanner an all-zero entry, its facility code included.
    extra.fill(0);
    for (std::size_t i = 0; i < kWiegandScanners; ++i) {
        const std::string serial = ScannerSerialEntryText(settings.scannerSerial[i]);
        // Validation lets only empty or 14-character serials through; anything else is
        // no entry rather than a cut or padded one.
        if (serial.size() != kWiegandScannerSerialChars || serial[0] != kScannerSerialFirstChar) {
            continue;
        }
        std::uint8_t* entry = &extra[EntryOffset(i)];
        std::copy(serial.begin(), serial.end(), entry);
        WriteLe16(entry + kWiegandScannerSerialChars, settings.scannerFacilityCode[i]);
    }
    WriteLe16(&information[kWiegandFacilityCodeOffset], settings.facilityCode);
    information[kWiegandFacilityCodeLengthOffset] = settings.facilityCodeLength;
    information[kWiegandUserIdLengthOffset] = settings.userIdLength;
    information[kWiegandOemCodeLengthOffset] = settings.oemCodeLength;
    information[kWiegandOemCodeOffset] = settings.oemCode;
}

std::string ScannerSerialEntryText(const std::string& serial)
{
    std::string entry;
    // Each UTF-8 character, not each byte, gives one entry byte: a two-byte character becomes a
    // single '?', so sizes count characters.
    ForEachUtf8Character(serial, [&entry](std::string_view c) { entry.push_back(c.size() == 1 ? c[0] : '?'); });
    return entry;
}

std::uint32_t TotalFrameBits(std::uint32_t totalBits)
{
    return totalBits == 0 ? 0 : totalBits + kParityBits;
}

std::string TotalFrameLengthText(std::uint32_t totalBits)
{
    if (totalBits == 0) {
        return {};
    }
    return std::to_string(TotalFrameBits(totalBits)) + " bit";
}

}  // namespace quorfw
