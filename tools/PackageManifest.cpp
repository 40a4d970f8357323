/*
 * Builds a package from a text manifest. SplitBlocks parses lines into a head block and numbered
 * section blocks of key = value entries, keeping each entry's line number for messages. The head
 * supplies package-wide container settings and record fields. BuildSection turns each given
 * section into data: MakeData produces the plain bytes, which are kept raw, wrapped in a container
 * or built into a composite. BuildPackageRecord then assembles the record, which is encrypted with
 * the head's key and header unless plainRecord is set. Each check returns false at its first
 * failure with a "line N: ..." message in error.
 */
#include "tools/PackageManifest.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <optional>
#include <sstream>

#include "base/FileRead.h"
#include "packages/PackageSections.h"
#include "packages/VersionNumber.h"
#include "tools/DemoImage.h"
#include "tools/PackageWriter.h"

namespace quorfw {

namespace {

// A value with the 1-based manifest line it came from, used in error messages.
struct Entry {
    std::string value;
    int line = 0;
};

// The entries of the head (index 0) and of each section block, by key.
struct ManifestBlocks {
    std::map<std::string, Entry> head;
    std::array<std::map<std::string, Entry>, kPackageSectionCount> sections;
    // 0 means the section was not given; line numbers start at 1, so a given section is always
    // nonzero.
    std::array<int, kPackageSectionCount> sectionLine{};
};

std::string_view Trim(std::string_view s)
{
    // Also strips '\r', so manifests with CRLF line ends parse like LF ones.
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

std::string At(int line, const std::string& message)
{
    return "line " + std::to_string(line) + ": " + message;
}

// Decimal or 0x-hexadecimal; a K or M suffix multiplies by 1024 or 1048576.
std::optional<std::uint64_t> ParseNumber(std::string_view text)
{
    text = Trim(text);
    std::uint64_t scale = 1;
    // The suffix is removed before the prefix check, so "0x10K" gives 16 * 1024 = 16384. "K" alone
    // leaves empty text and fails.
    if (!text.empty() && (text.back() == 'K' || text.back() == 'M')) {
        scale = text.back() == 'K' ? 1024 : 1024 * 1024;
        text.remove_suffix(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Empty text, trailing characters, or "0x" with nothing after it (which stays decimal and
    // stops at 'x') give nullopt.
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value * scale;
}

std::vector<std::string> SplitWords(std::string_view text)
{
    std::vector<std::string> words;
    std::string current;
    for (const char ch : text) {
        // Spaces, tabs and commas all separate words, and runs of them make no empty words, so
        // "a,,b" gives "a" and "b".
        if (ch == ' ' || ch == '\t' || ch == ',') {
            if (!current.empty()) {
                words.push_back(std::move(current));
                current.clear();
            }
        } else {
            current.push_back(ch);
        }
    }
    if (!current.empty()) {
        words.push_back(std::move(current));
    }
    return words;
}

bool SplitBlocks(std::string_view manifest, ManifestBlocks& blocks, std::string& error)
{
    // Entries before the first bracket line belong to the head.
    std::map<std::string, Entry>* current = &blocks.head;
    int lineNumber = 0;
    std::istringstream lines{std::string(manifest)};
    for (std::string rawLine; std::getline(lines, rawLine);) {
        ++lineNumber;
        const std::string_view line = Trim(rawLine);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            // Splits the text between '[' and the first ']', so "[type 5]" gives "type" and "5"; a
            // line that does not end in ']' is rejected below.
            const std::vector<std::string> words = SplitWords(line.substr(1, line.find(']') - 1));
            const std::optional<std::uint64_t> number =
                words.size() == 2 ? ParseNumber(words[1]) : std::optional<std::uint64_t>{};
            std::optional<int> section;
            if (line.back() == ']' && number && words[0] == "section" && *number < kPackageSectionCount) {
                section = static_cast<int>(*number);
            } else if (line.back() == ']' && number && words[0] == "type" && *number <= 12) {
                // [type N] selects the section that SectionForModuleType gives for module type N.
                section = SectionForModuleType(static_cast<int>(*number));
            }
            if (!section) {
                error = At(lineNumber, "expected [section 0-12] or [type N] with N a module type that has a section");
                return false;
            }
            // A section may appear only once, whether named by number or by type.
            if (blocks.sectionLine[*section] != 0) {
                error = At(lineNumber, "section " + std::to_string(*section) + " given twice");
                return false;
            }
            blocks.sectionLine[*section] = lineNumber;
            current = &blocks.sections[*section];
            continue;
        }
        // Splits at the first '=', so a value may itself contain '='.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            error = At(lineNumber, "expected key = value");
            return false;
        }
        const std::string key(Trim(line.substr(0, equals)));
        // A key repeated within the same block is an error, not an override.
        if (current->count(key) != 0) {
            error = At(lineNumber, "\"" + key + "\" given twice");
            return false;
        }
        (*current)[key] = Entry{std::string(Trim(line.substr(equals + 1))), lineNumber};
    }
    return true;
}

bool CheckKeys(const std::map<std::string, Entry>& entries, std::initializer_list<std::string_view> allowed,
               std::string& error)
{
    for (const auto& [key, entry] : entries) {
        // The map is sorted, so the unknown key reported is the first one in key order, not in
        // line order.
        if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
            error = At(entry.line, "unknown key \"" + key + "\"");
            return false;
        }
    }
    return true;
}

struct ContainerSettings {
    std::uint32_t keyMaterial = 0;
    ContainerHeader header = ContainerHeader::Long;
};

bool ReadContainerSettings(const std::map<std::string, Entry>& entries, ContainerSettings& settings, std::string& error)
{
    // Only keys that are present change settings, so a section starts from the head's values and
    // overrides just what it names.
    if (const auto it = entries.find("key"); it != entries.end()) {
        const std::optional<std::uint64_t> key = ParseNumber(it->second.value);
        if (!key || *key > 0xFFFFFFFFu) {
            error = At(it->second.line, "key must be a 32-bit number");
            return false;
        }
        settings.keyMaterial = static_cast<std::uint32_t>(*key);
    }
    if (const auto it = entries.find("header"); it != entries.end()) {
        if (it->second.value == "short") {
            settings.header = ContainerHeader::Short;
        } else if (it->second.value == "long") {
            settings.header = ContainerHeader::Long;
        } else {
            error = At(it->second.line, "header must be short or long");
            return false;
        }
    }
    return true;
}

bool ReadFileBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes)
{
    const FileReadResult file = ReadWholeFile(path);
    // The bytes are assigned even when the read fails; the returned flag tells success.
    bytes.assign(file.bytes.begin(), file.bytes.end());
    return static_cast<bool>(file);
}

// One data line: "file PATH", "generate KIND size=N seed=N", "text ...", "hex .." or "empty".
bool MakeData(const Entry& entry, const std::string& version, const std::filesystem::path& baseDir,
              std::vector<std::uint8_t>& data, std::string& error)
{
    const std::string_view value = entry.value;
    const std::size_t space = value.find(' ');
    const std::string_view kind = value.substr(0, space);
    // The kind is the text up to the first space and the rest is trimmed, so "text" keeps inner
    // spacing but drops the spaces at both ends.
    const std::string_view rest = space == std::string_view::npos ? std::string_view{} : Trim(value.substr(space + 1));
    if (kind == "empty") {
        data.clear();
        return true;
    }
    if (kind == "text") {
        data.assign(rest.begin(), rest.end());
        return true;
    }
    if (kind == "file") {
        if (!ReadFileBytes(baseDir / std::string(rest), data)) {
            error = At(entry.line, "cannot read " + (baseDir / std::string(rest)).string());
            return false;
        }
        return true;
    }
    if (kind == "hex") {
        data.clear();
        for (const std::string& word : SplitWords(rest)) {
            // Each word is read as hexadecimal, so "1F" gives 31, while "100" gives 256 and is
            // rejected.
            const std::optional<std::uint64_t> byte = ParseNumber("0x" + word);
            if (!byte || *byte > 0xFF) {
                error = At(entry.line, "bad hex byte \"" + word + "\"");
                return false;
            }
            data.push_back(static_cast<std::uint8_t>(*byte));
        }
        return true;
    }
    if (kind != "generate") {
        error = At(entry.line, "data must be file, generate, text, hex or empty");
        return false;
    }
    std::vector<std::string> words = SplitWords(rest);
    if (words.empty()) {
        error = At(entry.line, "generate needs a kind: module, firmware or settings");
        return false;
    }
    std::uint64_t size = 0;
    std::uint64_t seed = 0;
    // Options after the kind may appear in any order; a repeated option overrides the earlier one,
    // and missing ones stay 0.
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::size_t eq = words[i].find('=');
        const std::string name = words[i].substr(0, eq);
        const std::optional<std::uint64_t> number =
            eq == std::string::npos ? std::nullopt : ParseNumber(std::string_view(words[i]).substr(eq + 1));
        if (!number || (name != "size" && name != "seed")) {
            error = At(entry.line, "expected size=N or seed=N, not \"" + words[i] + "\"");
            return false;
        }
        (name == "size" ? size : seed) = *number;
    }
    // The 64M limit is checked before any generation starts.
    if (size > 64u * 1024 * 1024) {
        error = At(entry.line, "generated data is limited to 64M");
        return false;
    }
    // Only the low 32 bits of the seed are used.
    const auto seed32 = static_cast<std::uint32_t>(seed);
    if (words[0] == "firmware") {
        data = GenerateFirmwareBytes(size, seed32);
    } else if (words[0] == "settings") {
        data = GenerateSettingsBlock(size, seed32);
    } else if (words[0] == "module") {
        if (version.empty()) {
            error = At(entry.line, "a module image needs the section's version for its layout");
            return false;
        }
        data = GenerateModuleImage(size, seed32, VersionToInt(version));
        // An empty result means the size cannot hold the layout for this version.
        if (data.empty()) {
            error = At(entry.line, "size too small for the image layout of version " + version);
            return false;
        }
    } else {
        error = At(entry.line, "unknown kind \"" + words[0] + "\"");
        return false;
    }
    return true;
}

bool BuildSection(int index, const std::map<std::string, Entry>& entries, int headerLine,
                  const ContainerSettings& packageContainer, const std::filesystem::path& baseDir,
                  SectionContent& section, std::string& error)
{
    if (!CheckKeys(entries, {"version", "wrap", "key", "header", "data", "data2"}, error)) {
        return false;
    }
    ContainerSettings container = packageContainer;
    if (!ReadContainerSettings(entries, container, error)) {
        return false;
    }
    if (const auto it = entries.find("version"); it != entries.end()) {
        section.version = it->second.value;
    }
    // The info text section defaults to raw, and every other section defaults to container.
    std::string wrap = index == kInfoTextSection ? "raw" : "container";
    if (const auto it = entries.find("wrap"); it != entries.end()) {
        wrap = it->second.value;
    }
    const auto data = entries.find("data");
    if (data == entries.end()) {
        error = At(headerLine, "section " + std::to_string(index) + " has no data");
        return false;
    }
    std::vector<std::uint8_t> plain;
    if (!MakeData(data->second, section.version, baseDir, plain, error)) {
        return false;
    }
    const auto data2 = entries.find("data2");
    // data2 is accepted only together with wrap = composite.
    if (data2 != entries.end() && wrap != "composite") {
        error = At(data2->second.line, "data2 belongs to wrap = composite");
        return false;
    }
    if (wrap == "raw") {
        section.data = std::move(plain);
    } else if (wrap == "container") {
        section.data = EncryptContainer(plain, container.keyMaterial, container.header);
    } else if (wrap == "composite") {
        std::vector<std::uint8_t> second;
        std::vector<std::uint8_t> plain2;
        if (data2 != entries.end()) {
            if (!MakeData(data2->second, section.version, baseDir, plain2, error)) {
                return false;
            }
            second = EncryptContainer(plain2, container.keyMaterial, container.header);
        }
        // Without data2, the composite gets an empty second part.
        section.data = BuildUnitComposite(EncryptContainer(plain, container.keyMaterial, container.header), second);
    } else {
        // The defaults are valid wrap values, so reaching this point means a "wrap" entry exists
        // and at() finds it.
        error = At(entries.at("wrap").line, "wrap must be container, composite or raw");
        return false;
    }
    return true;
}

}  // namespace

bool BuildPackageFromManifest(std::string_view manifest, const std::filesystem::path& baseDir, bool plainRecord,
                              std::vector<std::uint8_t>& package, std::string& error)
{
    ManifestBlocks blocks;
    if (!SplitBlocks(manifest, blocks, error) ||
        !CheckKeys(blocks.head, {"format", "key", "header", "title", "name", "articles", "trailing"}, error)) {
        return false;
    }
    ContainerSettings container;
    if (!ReadContainerSettings(blocks.head, container, error)) {
        return false;
    }
    PackageRecordContent content;
    if (const auto it = blocks.head.find("format"); it != blocks.head.end()) {
        const std::optional<std::uint64_t> format = ParseNumber(it->second.value);
        if (!format || *format > 0xFF) {
            error = At(it->second.line, "format must be a byte");
            return false;
        }
        content.formatVersion = static_cast<std::uint8_t>(*format);
    }
    if (const auto it = blocks.head.find("title"); it != blocks.head.end()) {
        content.title = it->second.value;
    }
    if (const auto it = blocks.head.find("name"); it != blocks.head.end()) {
        content.name = it->second.value;
    }
    if (const auto it = blocks.head.find("articles"); it != blocks.head.end()) {
        content.articles = SplitWords(it->second.value);
    }
    if (const auto it = blocks.head.find("trailing"); it != blocks.head.end()) {
        const std::optional<std::uint64_t> count = ParseNumber(it->second.value);
        if (!count || *count > 1024 * 1024) {
            error = At(it->second.line, "trailing must be a byte count up to 1M");
            return false;
        }
        // Adds `count` bytes of 0xA5 after the record content.
        content.trailing.assign(*count, 0xA5);
    }
    // Sections are built in index order, and sections not given in the manifest are skipped.
    for (int s = 0; s < kPackageSectionCount; ++s) {
        if (blocks.sectionLine[s] != 0 && !BuildSection(s, blocks.sections[s], blocks.sectionLine[s], container,
                                                        baseDir, content.sections[s], error)) {
            return false;
        }
    }
    std::vector<std::uint8_t> record;
    if (!BuildPackageRecord(content, record, error)) {
        return false;
    }
    package = plainRecord ? std::move(record) : EncryptContainer(record, container.keyMaterial, container.header);
    return true;
}

bool BuildPackageFromManifestFile(const std::filesystem::path& manifestPath, bool plainRecord,
                                  std::vector<std::uint8_t>& package, std::string& error)
{
    std::vector<std::uint8_t> bytes;
    if (!ReadFileBytes(manifestPath, bytes)) {
        error = "cannot read " + manifestPath.string();
        return false;
    }
    // The manifest bytes are used as text, and relative "file" paths resolve against the
    // manifest's folder.
    if (!BuildPackageFromManifest(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                  manifestPath.parent_path(), plainRecord, package, error)) {
        // Prefixes the manifest path to the inner "line N: ..." message.
        error = manifestPath.string() + ": " + error;
        return false;
    }
    return true;
}

}  // namespace quorfw
