/*
 * Reads and writes program update files. ReadProgramUpdate moves a ByteCursor across the bytes.
 * The cursor returns little-endian counts and sized slices, and reading stops at the first field
 * that is short, zero or too long; entries read up to that point are kept. DecodeName turns each
 * raw UTF-16LE name into UTF-8 and sets a readable flag. EncodeProgramUpdate writes the same
 * layout from UTF-8 names. IsSafeProgramFileName is a separate check that a decoded name is a
 * plain file name.
 */
#include "serviceformats/ProgramUpdateFile.h"

#include <optional>

#include "base/LittleEndian.h"
#include "base/Utf8.h"

namespace quorfw {

namespace {

// Reads forward over a view it does not own, so the slices it returns are valid only while the
// caller's bytes live. at_ only grows and never passes the end.
class ByteCursor {
public:
    explicit ByteCursor(std::string_view bytes) : bytes_(bytes) {}

    std::optional<std::uint32_t> ReadU32()
    {
        // Subtracting from the size instead of adding to at_ cannot overflow, since at_ <= size.
        // On failure the cursor does not move.
        if (bytes_.size() - at_ < 4) {
            return std::nullopt;
        }
        const std::uint32_t value = ReadLe32(reinterpret_cast<const std::uint8_t*>(bytes_.data() + at_));
        at_ += 4;
        return value;
    }

    // With 10 bytes and at_ at 8, Take(3) returns nullopt and leaves the cursor at 8; Take(2)
    // returns the last two bytes.
    std::optional<std::string_view> Take(std::size_t count)
    {
        if (bytes_.size() - at_ < count) {
            return std::nullopt;
        }
        const std::string_view part = bytes_.substr(at_, count);
        at_ += count;
        return part;
    }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// The name bytes as in a zero-filled 50-byte buffer, up to the first NUL code unit.
// Readable only when it is valid UTF-16 and nothing but NULs follows that first NUL.
ProgramUpdateEntry DecodeName(std::string_view raw)
{
    std::vector<char16_t> units;
    // Pairs bytes low then high. Bytes 0x41 0x00 give U+0041. An odd final byte is paired with a
    // high byte of 0.
    for (std::size_t k = 0; k < raw.size(); k += 2) {
        const auto low = static_cast<unsigned char>(raw[k]);
        const auto high = k + 1 < raw.size() ? static_cast<unsigned char>(raw[k + 1]) : 0;
        units.push_back(static_cast<char16_t>(low | (high << 8)));
    }
    // nameReadable starts true, and the checks below can only clear it.
    ProgramUpdateEntry entry{{}, true, {}};
    std::size_t k = 0;
    for (; k < units.size() && units[k] != 0; ++k) {
        char32_t c = units[k];
        // A high surrogate followed by a low one is combined: D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600, and k skips the second unit.
        if (c >= 0xD800 && c <= 0xDBFF && k + 1 < units.size() && units[k + 1] >= 0xDC00 && units[k + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[k + 1] - 0xDC00);
            ++k;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A lone surrogate is still passed to AppendUtf8 as it is; only the flag records the
            // problem.
            entry.nameReadable = false;
        }
        AppendUtf8(entry.name, c);
    }
    // Only NUL units may follow the first NUL. Trailing zero fill is expected, and any other unit
    // marks the name unreadable.
    for (; k < units.size(); ++k) {
        if (units[k] != 0) {
            entry.nameReadable = false;
        }
    }
    return entry;
}

void AppendU32(std::string& out, std::uint32_t value)
{
    std::uint8_t bytes[4];
    WriteLe32(bytes, value);
    out.append(reinterpret_cast<const char*>(bytes), 4);
}

}  // namespace

ProgramUpdateContents ReadProgramUpdate(std::string_view bytes)
{
    ProgramUpdateContents contents;
    ByteCursor cursor(bytes);
    const auto marker = cursor.Take(1);
    // A missing or different first byte leaves markerOk false, declaredCount 0 and no entries.
    if (!marker || static_cast<unsigned char>((*marker)[0]) != kProgramUpdateMarker) {
        return contents;
    }
    contents.markerOk = true;
    const auto count = cursor.ReadU32();
    if (!count) {
        return contents;
    }
    contents.declaredCount = *count;
    // The count comes from the file and nothing is reserved from it, so a huge count only runs
    // until the first short read.
    for (std::uint32_t i = 0; i < *count; ++i) {
        const auto nameLength = cursor.ReadU32();
        // A name length of 0 or above 50 ends the reading, and complete stays false.
        if (!nameLength || *nameLength == 0 || *nameLength > kMaxProgramEntryNameBytes) {
            return contents;
        }
        const auto name = cursor.Take(*nameLength);
        if (!name) {
            return contents;
        }
        const auto dataLength = cursor.ReadU32();
        if (!dataLength || *dataLength == 0) {
            return contents;
        }
        // A short file ends the entries here rather than writing a truncated program file.
        const auto data = cursor.Take(*dataLength);
        if (!data) {
            return contents;
        }
        // An entry is added only once both its name and its data were read in full, so entries
        // never holds a partial one.
        ProgramUpdateEntry entry = DecodeName(*name);
        entry.data.assign(*data);
        contents.entries.push_back(std::move(entry));
    }
    // Bytes left over after the last declared entry are not examined.
    contents.complete = true;
    return contents;
}

bool IsSafeProgramFileName(std::string_view name)
{
    // The set is a 3-character view so that it includes NUL; a plain literal would end before it.
    if (name.empty() || name == "." || name.find("..") != std::string_view::npos ||
        name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) {
        return false;
    }
    // Rejects "C:x" and "c:", but not "1:x"; a colon in any other position passes.
    const bool driveLetter = name.size() >= 2 && name[1] == ':' &&
                             ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    return !driveLetter;
}

std::string EncodeProgramUpdate(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string out(1, static_cast<char>(kProgramUpdateMarker));
    AppendU32(out, static_cast<std::uint32_t>(entries.size()));
    for (const auto& [name, data] : entries) {
        std::string utf16;
        // A minimal UTF-8 decoder. The lead byte chooses the length, continuation bytes are not
        // checked, and a sequence cut off by the end keeps only the bits read so far. For "é" (C3
        // A9): c = 0x03, then (0x03 << 6) | 0x29 = 0xE9.
        for (std::size_t k = 0; k < name.size();) {
            const auto lead = static_cast<unsigned char>(name[k]);
            char32_t c = lead;
            std::size_t length = 1;
            if (lead >= 0xF0) {
                length = 4;
                c = lead & 0x07;
            } else if (lead >= 0xE0) {
                length = 3;
                c = lead & 0x0F;
            } else if (lead >= 0xC0) {
                length = 2;
                c = lead & 0x1F;
            }
            for (std::size_t m = 1; m < length && k + m < name.size(); ++m) {
                c = (c << 6) | (static_cast<unsigned char>(name[k + m]) & 0x3F);
            }
            k += length;
            auto unit = [&](char16_t u) {
                utf16.push_back(static_cast<char>(u & 0xFF));
                utf16.push_back(static_cast<char>(u >> 8));
            };
            // Code points above the BMP are written as a surrogate pair, e.g. 0x1F600 becomes D83D
            // DE00, matching what DecodeName combines.
            if (c >= 0x10000) {
                unit(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
                unit(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
            } else {
                unit(static_cast<char16_t>(c));
            }
        }
        // The length is in bytes of UTF-16, so "ab" writes 4.
        AppendU32(out, static_cast<std::uint32_t>(utf16.size()));
        out += utf16;
        AppendU32(out, static_cast<std::uint32_t>(data.size()));
        out += data;
    }
    return out;
}

}  // namespace quorfw
