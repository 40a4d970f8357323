/*
 * Converts package text to UTF-8. UTF-16LE fields are read through a fixed zero-filled buffer and
 * their surrogate pairs are joined. 8-bit text is kept as it is when it is already valid UTF-8,
 * and is otherwise mapped byte by byte through Windows-1252. Both readers stop at the first zero
 * unit or byte and hand each code point to AppendUtf8.
 */
#include "packages/PackageText.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "base/Utf8.h"

namespace quorfw {

namespace {

bool IsHighSurrogate(char32_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLowSurrogate(char32_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Windows-1252 code points of the bytes 0x80 to 0x9F; the five unassigned bytes become
// U+FFFD. Every other byte is the Latin-1 code point of the same value.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

}  // namespace

std::string Utf16LeFieldToUtf8(std::span<const std::uint8_t> field)
{
    std::array<std::uint8_t, kPackageTextBufferSize> buffer{};
    // Copying into the zero-filled buffer caps the read at kPackageTextBufferSize bytes. A short
    // field then ends in zeros, which stop the loop without a length check. An odd last byte is
    // paired with a zero high byte.
    std::copy_n(field.begin(), std::min(field.size(), buffer.size()), buffer.begin());

    std::string out;
    // With 50 bytes, units are read at offsets 0, 2, …, 48; the condition keeps both bytes of a
    // unit inside the buffer.
    for (std::size_t i = 0; i + 1 < buffer.size(); i += 2) {
        const char32_t unit = static_cast<char32_t>(buffer[i] | (buffer[i + 1] << 8));
        if (unit == 0) {
            break;
        }
        // A high surrogate in the last unit has no room for a partner, so it falls through as a
        // lone surrogate. Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (IsHighSurrogate(unit) && i + 3 < buffer.size()) {
            const char32_t next = static_cast<char32_t>(buffer[i + 2] | (buffer[i + 3] << 8));
            if (IsLowSurrogate(next)) {
                AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                // Skips the low surrogate; with the loop's own step this advances four bytes.
                i += 2;
                continue;
            }
        }
        AppendUtf8(out, unit);  // a lone surrogate comes out as U+FFFD
    }
    return out;
}

std::string EightBitTextToUtf8(std::span<const std::uint8_t> text)
{
    const auto zero = std::find(text.begin(), text.end(), std::uint8_t{0});
    text = text.first(static_cast<std::size_t>(zero - text.begin()));
    // Pure ASCII also passes this check and comes back unchanged.
    if (IsValidUtf8(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()))) {
        return std::string(text.begin(), text.end());
    }
    std::string out;
    // Most code points here take at most two UTF-8 bytes, so this is only a starting size.
    out.reserve(text.size() * 2);
    for (const std::uint8_t byte : text) {
        if (byte >= 0x80 && byte <= 0x9F) {
            AppendUtf8(out, kWindows1252High[byte - 0x80]);
        } else {
            AppendUtf8(out, byte);
        }
    }
    return out;
}

}  // namespace quorfw
