/*
 * Keeps the Wiegand dialog's edit texts and a working copy of the settings in step. The
 * constructor fills the edits from the settings and applies their mode through SelectMode. The
 * three *Edited methods read a length as the user types, with non-numbers read as 0, and recompute
 * totalBits so the frame length text follows at once. Accept reads every edit strictly and checks
 * them in dialog order on a copy, and replaces settings_ only when all of them pass. EditToCorrect
 * maps a failure to the edit the user can change.
 */
#include "model/WiegandForm.h"

#include <cstdint>
#include <limits>
#include <string_view>

namespace quorfw {

namespace {

// Limit for each of the three lengths, compared after the length is cut to 8 bits: 289 becomes 33
// and passes, 290 becomes 34 and fails.
constexpr std::uint32_t kMaxLength = 33;
// Inclusive bound for a scanner's facility code, compared after the cut to 16 bits: 256 passes,
// 257 fails.
constexpr std::uint32_t kMaxScannerFacilityCode = 256;

std::string Number(std::uint32_t value)
{
    return std::to_string(value);
}

// A decimal integer with optional blanks around it; an empty text is 0. Nothing for any
// other text, and for numbers beyond 32 bits.
std::optional<std::uint32_t> ReadDecimal(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return 0;
    }
    // Cuts the blanks and tabs at both ends: for " 12 " first is 1 and last is 2, so 2 characters,
    // "12", remain.
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        // The running value is held in 64 bits and checked after every digit, so "4294967295"
        // reads and "4294967296" fails on its last digit.
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > std::numeric_limits<std::uint32_t>::max()) {
            return std::nullopt;
        }
    }
    return static_cast<std::uint32_t>(value);
}

// What the user sees while typing: a text that is no number counts as 0 until OK.
std::uint32_t ReadLive(std::string_view text)
{
    // Only the live rules read this way; Accept uses ReadDecimal and fails the edit instead.
    return ReadDecimal(text).value_or(0);
}

// 2^length - 1 as the unit's tool has always computed it, in signed 32 bits: a length of
// 31 allows every code, 32 and 33 none.
std::int32_t CodeLimit(std::uint8_t length)
{
    // From 32 up the shift is skipped, since shifting a 32-bit value that far is undefined; 0
    // minus 1 then wraps to 0xFFFFFFFF, which is -1 as signed. For 31 the power is 0x80000000 and
    // the limit 0x7FFFFFFF.
    const std::uint32_t power = length >= 32 ? 0u : (std::uint32_t{1} << length);
    return static_cast<std::int32_t>(power - 1u);
}

bool CodeWithin(std::uint32_t code, std::uint8_t length)
{
    // Widening both sides to 64 bits compares the unsigned code with a possibly negative limit
    // without wrapping, so a limit of -1 refuses even code 0; length 8 gives 255.
    return static_cast<std::int64_t>(code) <= CodeLimit(length);
}

}  // namespace

WiegandForm::WiegandForm(const WiegandSettings& settings) : settings_(settings)
{
    // Lengths and OEM code are always shown; the facility and scanner edits depend on the mode and
    // are filled by SelectMode.
    edits.oemCodeLength = Number(settings_.oemCodeLength);
    edits.oemCode = Number(settings_.oemCode);
    edits.facilityCodeLength = Number(settings_.facilityCodeLength);
    edits.userIdLength = Number(settings_.userIdLength);
    SelectMode(settings_.PerScannerMode());
}

void WiegandForm::SelectMode(bool perScanner)
{
    perScanner_ = perScanner;
    if (!perScanner) {
        // Single-code mode blanks every scanner edit; Accept does not read them and clears the
        // scanner settings itself.
        edits.facilityCode = Number(settings_.facilityCode);
        edits.scannerSerial.fill({});
        edits.scannerFacilityCode.fill({});
        return;
    }
    // The edit stays empty because Accept does not read it in this mode and checks a facility code
    // of 0 instead.
    edits.facilityCode.clear();
    for (std::size_t i = 0; i < kWiegandScanners; ++i) {
        edits.scannerSerial[i] = settings_.scannerSerial[i];
        // Each scanner's facility code is shown as a number, even for a scanner whose serial is
        // empty.
        edits.scannerFacilityCode[i] = Number(settings_.scannerFacilityCode[i]);
    }
}

void WiegandForm::OemCodeLengthEdited()
{
    // The live value is cut to 8 bits (260 becomes 4), and OemCodeEnabled follows this value.
    settings_.oemCodeLength = static_cast<std::uint8_t>(ReadLive(edits.oemCodeLength));
    // A zero length forces both the edit and the setting to 0, so the disabled edit shows what
    // Accept will read; otherwise the setting follows the OEM edit's text again.
    if (settings_.oemCodeLength == 0) {
        edits.oemCode = Number(0);
        settings_.oemCode = 0;
    } else {
        settings_.oemCode = static_cast<std::uint8_t>(ReadLive(edits.oemCode));
    }
    // totalBits is what TotalFrameLengthText shows, so every length change recomputes it at once.
    settings_.RecomputeTotalBits();
}

void WiegandForm::FacilityCodeLengthEdited()
{
    settings_.facilityCodeLength = static_cast<std::uint8_t>(ReadLive(edits.facilityCodeLength));
    settings_.RecomputeTotalBits();
}

void WiegandForm::UserIdLengthEdited()
{
    settings_.userIdLength = static_cast<std::uint8_t>(ReadLive(edits.userIdLength));
    settings_.RecomputeTotalBits();
}

std::optional<WiegandFieldRef> WiegandForm::Accept()
{
    // The checks work on a copy, so a refused OK leaves settings_ as it was.
    WiegandSettings read = settings_;
    std::optional<WiegandFieldRef> failed;
    // Reads one edit into `out` (kept in its width); false, with the edit noted, when it
    // holds no number.
    auto number = [&failed](const std::string& text, WiegandFieldRef field, std::uint32_t& out) {
        const auto value = ReadDecimal(text);
        if (!value) {
            failed = field;
            return false;
        }
        out = *value;
        return true;
    };
    // Notes the field only when ok is false and passes ok on, so reads and checks chain with &&.
    auto check = [&failed](bool ok, WiegandFieldRef field) {
        if (!ok) {
            failed = field;
        }
        return ok;
    };

    std::uint32_t oemLength = 0;
    std::uint32_t facilityLength = 0;
    std::uint32_t userIdLength = 0;
    std::uint32_t oemCode = 0;
    std::uint32_t facilityCode = 0;
    // The && chain stops at the first failing read or check, so failed names the earliest failing
    // edit in dialog order.
    const bool lengthsOk =
        number(edits.oemCodeLength, {WiegandField::OemCodeLength}, oemLength) &&
        check(static_cast<std::uint8_t>(oemLength) <= kMaxLength, {WiegandField::OemCodeLength}) &&
        number(edits.facilityCodeLength, {WiegandField::FacilityCodeLength}, facilityLength) &&
        check(static_cast<std::uint8_t>(facilityLength) <= kMaxLength, {WiegandField::FacilityCodeLength}) &&
        number(edits.userIdLength, {WiegandField::UserIdLength}, userIdLength) &&
        check(static_cast<std::uint8_t>(userIdLength) <= kMaxLength, {WiegandField::UserIdLength});
    if (!lengthsOk) {
        return failed;
    }
    read.oemCodeLength = static_cast<std::uint8_t>(oemLength);
    read.facilityCodeLength = static_cast<std::uint8_t>(facilityLength);
    read.userIdLength = static_cast<std::uint8_t>(userIdLength);

    // The OEM code is cut to 8 bits before its range check: with length 4, 15 passes and 16 fails;
    // with length 0 only 0 passes.
    if (!number(edits.oemCode, {WiegandField::OemCode}, oemCode) ||
        !check(CodeWithin(static_cast<std::uint8_t>(oemCode), read.oemCodeLength), {WiegandField::OemCode})) {
        return failed;
    }
    read.oemCode = static_cast<std::uint8_t>(oemCode);

    // In per-scanner mode the one facility code is 0, and is checked as such.
    if (!perScanner_ && !number(edits.facilityCode, {WiegandField::FacilityCode}, facilityCode)) {
        return failed;
    }
    // Cut to 16 bits, then checked against the facility length just accepted; in per-scanner mode
    // this is 0, which fails only when that length is 32 or 33.
    read.facilityCode = static_cast<std::uint16_t>(facilityCode);
    if (!check(CodeWithin(read.facilityCode, read.facilityCodeLength), {WiegandField::FacilityCode})) {
        return failed;
    }

    for (std::size_t i = 0; i < kWiegandScanners; ++i) {
        // Single-code mode stores no scanner entries: the serials are cleared and the codes set to
        // 0, whatever the copy held.
        if (!perScanner_) {
            read.scannerSerial[i].clear();
            read.scannerFacilityCode[i] = 0;
            continue;
        }
        const std::string serial = ScannerSerialEntryText(edits.scannerSerial[i]);
        // A serial the unit's entry cannot hold would be dropped when written, and without
        // the first scanner the unit falls back to one facility code, 0: both are refused
        // here rather than changed silently.
        const bool serialOk = serial.empty()
                                  ? i != 0
                                  : serial.size() == kWiegandScannerSerialChars && serial[0] == kScannerSerialFirstChar;
        std::uint32_t code = 0;
        if (!check(serialOk, {WiegandField::ScannerSerial, i}) ||
            !number(edits.scannerFacilityCode[i], {WiegandField::ScannerFacilityCode, i}, code) ||
            !check(static_cast<std::uint16_t>(code) <= kMaxScannerFacilityCode,
                   {WiegandField::ScannerFacilityCode, i})) {
            return failed;
        }
        // The edit text itself is kept, not its entry form; StoreWiegandSettings converts it again
        // when writing.
        read.scannerSerial[i] = edits.scannerSerial[i];
        read.scannerFacilityCode[i] = static_cast<std::uint16_t>(code);
    }
    // The total is recomputed from the accepted lengths before the copy replaces settings_.
    read.RecomputeTotalBits();
    settings_ = read;
    return std::nullopt;
}

WiegandFieldRef WiegandForm::EditToCorrect(const WiegandFieldRef& failed) const
{
    if (failed.field == WiegandField::FacilityCode && perScanner_) {
        return {WiegandField::FacilityCodeLength};
    }
    return failed;
}

}  // namespace quorfw
