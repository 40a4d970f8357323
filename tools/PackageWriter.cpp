/*
 * Produces the byte images the product reads: encrypted package containers, two-container unit
 * composites and plain package records. BuildPackageRecord lays a PackageRecordContent out field
 * by field, writing texts as UTF-16LE through Utf8ToUtf16Le and the fixed or length-prefixed text
 * helpers. EncryptContainer pads bytes to whole cipher blocks, writes the header and key word,
 * then runs ApplyInverse over everything after the header so that the reader's forward transform
 * restores the plain bytes. Every integer goes out little-endian through AppendLe32.
 */
#include "tools/PackageWriter.h"

#include <bit>

#include "base/LittleEndian.h"
#include "packages/PackageContainer.h"
#include "packages/UpdateFile.h"

namespace quorfw {

namespace {

// Writes the value low byte first, e.g. 0x00000102 becomes 02 01 00 00.
void AppendLe32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    std::uint8_t bytes[4];
    WriteLe32(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

void AppendBytes(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// A UTF-16LE text in a fixed field, NUL-padded; false when it does not fit.
bool AppendFixedText(std::vector<std::uint8_t>& out, const std::string& text, std::size_t fieldSize)
{
    const std::optional<std::vector<std::uint8_t>> units = Utf8ToUtf16Le(text);
    // Both sizes are byte counts (two bytes per UTF-16 unit), so fieldSize is a width in bytes;
    // e.g. "AB" yields 4 bytes, and in a 12-byte field 8 zero bytes follow.
    if (!units || units->size() > fieldSize) {
        return false;
    }
    AppendBytes(out, *units);
    out.insert(out.end(), fieldSize - units->size(), 0);
    return true;
}

// When raw is set it is written unchecked, after a length word holding its byte count. Otherwise
// the text is converted, and the length word is the UTF-16LE byte count, e.g. "Hi" gives 04 00 00
// 00 48 00 69 00.
bool AppendLengthText(std::vector<std::uint8_t>& out, const std::string& text,
                      const std::optional<std::vector<std::uint8_t>>& raw, const char* what, std::string& error)
{
    if (raw) {
        AppendLe32(out, static_cast<std::uint32_t>(raw->size()));
        AppendBytes(out, *raw);
        return true;
    }
    const std::optional<std::vector<std::uint8_t>> units = Utf8ToUtf16Le(text);
    if (!units || units->size() > UpdateFile::kMaxTextLength) {
        error = std::string(what) + " \"" + text + "\" is not valid UTF-8 or longer than 25 UTF-16 code units";
        return false;
    }
    AppendLe32(out, static_cast<std::uint32_t>(units->size()));
    AppendBytes(out, *units);
    return true;
}

// A section that is stored after the length-prefixed sections, with its own version field and
// length, in every format from firstFormat on.
struct ExtraBlock {
    int section;
    std::uint8_t firstFormat;
};
// E.g. format 5 carries sections 7, 8, 9 and 10 as extra blocks, but not 11 or 12.
constexpr std::array<ExtraBlock, 6> kExtraBlocks = {{{7, 3}, {8, 4}, {9, 5}, {10, 5}, {11, 6}, {12, 7}}};

}  // namespace

// Works on four little-endian words per 16-byte block and leaves any trailing partial block
// untouched. The words at offsets 0 and 8 lose the final round keys first, the rounds run from
// kRounds down to 1, and the words at offsets 4 and 12 lose s[0] and s[1] last.
void ApplyInverse(const PackageCipher& cipher, std::uint8_t* data, std::size_t length)
{
    const auto& s = cipher.RoundKeys();
    constexpr int r = PackageCipher::kRounds;
    for (std::size_t offset = 0; offset + PackageCipher::kBlockSize <= length; offset += PackageCipher::kBlockSize) {
        std::uint8_t* block = data + offset;
        std::uint32_t a = ReadLe32(block) - s[2 * r + 2];
        std::uint32_t b = ReadLe32(block + 4);
        std::uint32_t c = ReadLe32(block + 8) - s[2 * r + 3];
        std::uint32_t d = ReadLe32(block + 12);
        for (int i = r; i >= 1; --i) {
            // Rotating the four words first undoes the word rotation that ends each forward round;
            // only then are t and u recomputed from b and d.
            const std::uint32_t oldD = d;
            d = c;
            c = b;
            b = a;
            a = oldD;
            const std::uint32_t u = std::rotl(d * (2 * d + 1), 5);
            const std::uint32_t t = std::rotl(b * (2 * b + 1), 5);
            c = std::rotr(c - s[2 * i + 1], static_cast<int>(t & 31)) ^ u;
            a = std::rotr(a - s[2 * i], static_cast<int>(u & 31)) ^ t;
        }
        WriteLe32(block, a);
        WriteLe32(block + 4, b - s[0]);
        WriteLe32(block + 8, c);
        WriteLe32(block + 12, d - s[1]);
    }
}

std::vector<std::uint8_t> EncryptContainer(std::span<const std::uint8_t> plain, std::uint32_t keyMaterial,
                                           ContainerHeader header)
{
    // Zero bytes needed to reach a whole block: 37 bytes gives 37 % 16 = 5, so 11; 32 bytes gives
    // 16 % 16 = 0.
    const std::size_t padding =
        (PackageCipher::kBlockSize - plain.size() % PackageCipher::kBlockSize) % PackageCipher::kBlockSize;
    // The padding count (0 to 15) replaces the key material's bits under kContainerPaddingMask.
    const std::uint32_t keyWord = (keyMaterial & ~kContainerPaddingMask) | static_cast<std::uint32_t>(padding);
    const std::size_t headerSize =
        header == ContainerHeader::Long ? kContainerLongHeaderSize : kContainerShortHeaderSize;

    std::vector<std::uint8_t> out;
    out.reserve(headerSize + plain.size() + padding);
    AppendLe32(out, header == ContainerHeader::Long ? kContainerMagicLong : kContainerMagicShort);
    AppendLe32(out, keyWord);
    if (header == ContainerHeader::Long) {
        // The long header adds a total-size word covering header, data and padding; e.g. 37 plain
        // bytes give headerSize + 48.
        AppendLe32(out, static_cast<std::uint32_t>(headerSize + plain.size() + padding));
    }
    AppendBytes(out, plain);
    out.insert(out.end(), padding, 0);

    PackageCipher cipher;
    // The key is set from the material with the padding bits cleared, so the count written into
    // the key word does not change the key.
    cipher.SetKey(keyMaterial & ~kContainerPaddingMask);
    // Only the bytes after the header are transformed; since they total a multiple of 16, every
    // one of them is covered.
    ApplyInverse(cipher, out.data() + headerSize, out.size() - headerSize);
    return out;
}

// Each length word is that container's byte size.
std::vector<std::uint8_t> BuildUnitComposite(std::span<const std::uint8_t> container1,
                                             std::span<const std::uint8_t> container2)
{
    std::vector<std::uint8_t> out;
    out.reserve(8 + container1.size() + container2.size());
    AppendLe32(out, static_cast<std::uint32_t>(container1.size()));
    AppendLe32(out, static_cast<std::uint32_t>(container2.size()));
    AppendBytes(out, container1);
    AppendBytes(out, container2);
    return out;
}

// Fails on a lead byte in 0x80-0xBF, on a sequence cut short by the end of the text, on a
// continuation byte not of the form 10xxxxxx, and on code points that are surrogates or above
// U+10FFFF.
std::optional<std::vector<std::uint8_t>> Utf8ToUtf16Le(std::string_view text)
{
    std::vector<std::uint8_t> out;
    const auto appendUnit = [&out](std::uint32_t unit) {
        out.push_back(static_cast<std::uint8_t>(unit));
        out.push_back(static_cast<std::uint8_t>(unit >> 8));
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = [&text](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
        const std::uint8_t b0 = byte(i);
        // The lead byte gives the sequence length: 0x41 gives 1, 0xC3 gives 2, 0xE2 gives 3, 0xF0
        // gives 4; 0x80-0xBF give 0, which is rejected.
        std::size_t length = b0 < 0x80 ? 1 : b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
        if (length == 0 || i + length > text.size()) {
            return std::nullopt;
        }
        // 0x7F >> length keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four.
        std::uint32_t cp = length == 1 ? b0 : b0 & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80) {
                return std::nullopt;
            }
            cp = (cp << 6) | (byte(i + k) & 0x3F);
        }
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return std::nullopt;
        }
        if (cp >= 0x10000) {
            // Code points above U+FFFF become a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
            // giving 0xD83D and 0xDE00.
            appendUnit(0xD800 + ((cp - 0x10000) >> 10));
            appendUnit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            appendUnit(cp);
        }
        i += length;
    }
    return out;
}

// Writes in this order: format byte, article count, fixed article fields, title, name, the version
// fields of sections 0-1 (format 1) or 0-3, the length table, the section data, the extra blocks
// and the trailing bytes. On failure the record may hold a partly written image.
bool BuildPackageRecord(const PackageRecordContent& content, std::vector<std::uint8_t>& record, std::string& error)
{
    const std::uint8_t format = content.formatVersion;
    const bool knownFormat = format >= UpdateFile::kFirstFormat && format <= UpdateFile::kLastFormat;

    // Which sections this format can carry, and which of them have a version field.
    std::array<bool, kPackageSectionCount> carried{};
    std::array<bool, kPackageSectionCount> versioned{};
    // Format 1 has length-table entries for sections 0, 1, 4 and 6 only; every other format has
    // entries for 0 to 6.
    std::vector<int> lengthSections =
        format == 1 ? std::vector<int>{0, 1, 4, 6} : std::vector<int>{0, 1, 2, 3, 4, 5, 6};
    for (const int s : lengthSections) {
        carried[s] = true;
    }
    for (int s = 0; s < (format == 1 ? 2 : 4); ++s) {
        versioned[s] = true;
    }
    for (const ExtraBlock& block : kExtraBlocks) {
        if (format >= block.firstFormat) {
            carried[block.section] = versioned[block.section] = true;
        }
    }
    // An unknown format skips these checks, so any section data or version may be given for it.
    if (knownFormat) {
        for (int s = 0; s < kPackageSectionCount; ++s) {
            const SectionContent& section = content.sections[s];
            if (!carried[s] && !section.data.empty()) {
                error = "format " + std::to_string(format) + " has no section " + std::to_string(s);
                return false;
            }
            if (!versioned[s] && !section.version.empty()) {
                error = "section " + std::to_string(s) + " has no version text in format " + std::to_string(format);
                return false;
            }
        }
    }

    // Cleared so that bytes from an earlier use of the vector do not remain.
    record.clear();
    record.push_back(format);
    AppendLe32(record, static_cast<std::uint32_t>(content.articles.size()));
    for (const std::string& article : content.articles) {
        if (!AppendFixedText(record, article, UpdateFile::kArticleFieldSize)) {
            error = "article \"" + article + "\" is longer than 6 characters";
            return false;
        }
    }
    if (!AppendLengthText(record, content.title, content.rawTitle, "title", error) ||
        !AppendLengthText(record, content.name, content.rawName, "name", error)) {
        return false;
    }
    // A record of an unknown format is written like a later one, for tests of rejection.
    if (!knownFormat) {
        // Unknown formats get all seven length entries and no extra blocks.
        lengthSections = {0, 1, 2, 3, 4, 5, 6};
    }
    for (int s = 0; s < (format == 1 ? 2 : 4); ++s) {
        if (!AppendFixedText(record, content.sections[s].version, UpdateFile::kVersionFieldSize)) {
            error = "version text of section " + std::to_string(s) + " is longer than 12 characters";
            return false;
        }
    }
    // All lengths come first, then all data in the same section order.
    for (const int s : lengthSections) {
        AppendLe32(record, static_cast<std::uint32_t>(content.sections[s].data.size()));
    }
    for (const int s : lengthSections) {
        AppendBytes(record, content.sections[s].data);
    }
    for (const ExtraBlock& block : kExtraBlocks) {
        if (format < block.firstFormat || !knownFormat) {
            continue;
        }
        const SectionContent& section = content.sections[block.section];
        if (!AppendFixedText(record, section.version, UpdateFile::kVersionFieldSize)) {
            error = "version text of section " + std::to_string(block.section) + " is longer than 12 characters";
            return false;
        }
        AppendLe32(record, static_cast<std::uint32_t>(section.data.size()));
        AppendBytes(record, section.data);
    }
    // Appended unchecked, after all fields.
    AppendBytes(record, content.trailing);
    return true;
}

}  // namespace quorfw
