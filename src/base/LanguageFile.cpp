/*
 * Parses language files. The content is cut into lines, with a byte order mark dropped, CRLF
 * accepted and blank lines skipped. Each remaining line is a comment, the version line, or an ID
 * with escaped text. Problems are collected with their line numbers while every usable text is
 * kept. ReadLanguageFile bounds the size before and after reading and then parses;
 * ReadLanguageFileVersion runs the same whole parse.
 */
#include "base/LanguageFile.h"

#include <exception>

#include "base/FileRead.h"
#include "base/Utf8.h"

namespace quorfw {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kVersionTag = "#version";

bool IsBlank(std::string_view line)
{
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

std::string_view Trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// At most 10 digits, so the uint64 sum cannot overflow; 4294967296 has ten digits and passes this
// check, then fails the UINT32_MAX test.
std::optional<std::uint32_t> ParseId(std::string_view digits)
{
    if (digits.empty() || digits.size() > 10)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value > UINT32_MAX)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// Returns false when the text holds an escape we do not know; such a sequence is kept as written.
bool Unescape(std::string_view escaped, std::string& out)
{
    bool clean = true;
    out.clear();
    out.reserve(escaped.size());
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        const char c = escaped[i];
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        // A lone backslash at the very end is kept as one backslash and counts as unknown.
        if (i + 1 == escaped.size()) {
            out.push_back('\\');
            clean = false;
            break;
        }
        const char next = escaped[++i];
        switch (next) {
        case 'n':
            out.push_back('\n');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case 't':
            out.push_back('\t');
            break;
        case '\\':
            out.push_back('\\');
            break;
        default:
            out.push_back('\\');
            out.push_back(next);
            clean = false;
        }
    }
    return clean;
}

void ParseLine(std::string_view line, std::size_t lineNumber, LanguageFile& file)
{
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    // front() is safe because only non-blank lines get here. "#version" must be followed by a
    // space or tab, so "#versionx" stays a comment; a later version line replaces an earlier one.
    if (line.front() == '#') {
        if (line.substr(0, kVersionTag.size()) == kVersionTag && line.size() > kVersionTag.size() &&
            (line[kVersionTag.size()] == ' ' || line[kVersionTag.size()] == '\t'))
            file.version = std::string(Trim(line.substr(kVersionTag.size())));
        return;
    }
    const auto tab = line.find('\t');
    if (tab == std::string_view::npos) {
        file.problems.push_back(where + "no tab between ID and text");
        return;
    }
    // Spaces before the ID make it not a number.
    const auto id = ParseId(line.substr(0, tab));
    if (!id) {
        file.problems.push_back(where + "the ID is not a number");
        return;
    }
    std::string text;
    // Text with an unknown escape or with bytes that are not UTF-8 is still stored, with a problem
    // noted.
    if (!Unescape(line.substr(tab + 1), text))
        file.problems.push_back(where + "unknown escape in text " + std::to_string(*id));
    if (!IsValidUtf8(text))
        file.problems.push_back(where + "text " + std::to_string(*id) + " is not UTF-8");
    // emplace keeps the first text for an ID and leaves the map unchanged for a duplicate.
    if (!file.texts.emplace(*id, std::move(text)).second)
        file.problems.push_back(where + "ID " + std::to_string(*id) + " appears twice; the first one counts");
}

}  // namespace

LanguageFile ParseLanguageFile(std::string_view content)
{
    LanguageFile file;
    if (content.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        content.remove_prefix(kByteOrderMark.size());
    // Blank lines are counted too, so the numbers in problems match the lines in an editor.
    std::size_t lineNumber = 0;
    while (!content.empty()) {
        ++lineNumber;
        const auto end = content.find('\n');
        std::string_view line = content.substr(0, end);
        // Without a final newline, the last piece is the rest of the content.
        content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (IsBlank(line))
            continue;
        ParseLine(line, lineNumber, file);
    }
    return file;
}

std::optional<LanguageFile> ReadLanguageFile(const std::filesystem::path& file)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    // The size is checked before reading so that a huge file is never loaded, and again after
    // reading, since the file may change between the two steps.
    if (ec || size > kMaxLanguageFileBytes)
        return std::nullopt;
    const FileReadResult read = ReadWholeFile(file);
    if (!read || read.bytes.size() > kMaxLanguageFileBytes)
        return std::nullopt;
    // Parsing allocates a map and strings, so an allocation failure becomes nullopt instead of an
    // exception.
    try {
        return ParseLanguageFile(read.bytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string ReadLanguageFileVersion(const std::filesystem::path& file)
{
    auto parsed = ReadLanguageFile(file);
    return parsed ? parsed->version : std::string();
}

}  // namespace quorfw
