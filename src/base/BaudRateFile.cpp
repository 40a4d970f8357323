/*
 * Keeps the bus baud rate in the first line of a small text file. ReadBaudRateFile takes at most
 * kBaudRateLineChars bytes of that line and passes them to ParseBaudRateLine, which is lenient and
 * falls back to the default. ParseBaudRate is the strict check for typed values and returns
 * nothing rather than a default. WriteBaudRateFile replaces only the first line, keeps the rest
 * and writes the whole file through WriteFileAtomically.
 */
#include "base/BaudRateFile.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <string>

#include "base/AtomicFileWrite.h"

namespace quorfw {

std::uint32_t ParseBaudRateLine(std::string_view line)
{
    // This is the same cut as in ReadBaudRateFile, so a longer line passed in directly gives the
    // same rate as one read from a file.
    line = line.substr(0, kBaudRateLineChars);
    if (line.substr(0, 3) == "\xEF\xBB\xBF")  // an editor's byte order mark is not part of the number
        line.remove_prefix(3);
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-'))
        negative = line[i++] == '-';
    std::uint64_t value = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        value = value * 10 + static_cast<std::uint64_t>(line[i] - '0');
        // Checking after each digit keeps value far inside 64 bits: "3000000000" stops at its
        // tenth digit.
        if (value > INT32_MAX)
            return kDefaultBaudRate;  // an unreadable number counts as 0
    }
    // "-9600" and "4800" both give 115200; " +9600 baud" gives 9600, since the digits end at the
    // blank.
    if (negative || value < kMinimumBaudRate)
        return kDefaultBaudRate;
    return static_cast<std::uint32_t>(value);
}

std::optional<std::uint32_t> ParseBaudRate(std::string_view text)
{
    // Seven digits already exceed the maximum of 4000000, and 9999999 still fits in 32 bits, so
    // the sum below cannot overflow.
    if (text.empty() || text.size() > 7) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value < kMinimumBaudRate || value > kMaximumBaudRate) {
        return std::nullopt;
    }
    return value;
}

std::uint32_t ReadBaudRateFile(const std::filesystem::path& file)
{
    try {
        std::ifstream in(file, std::ios::binary);
        if (!in)
            return kDefaultBaudRate;
        // Reading stops at a newline, at the limit or at end of file; the newline itself is not
        // stored.
        char line[kBaudRateLineChars + 1] = {};
        std::size_t length = 0;
        char c = 0;
        while (length < kBaudRateLineChars && in.get(c) && c != '\n')
            line[length++] = c;
        return ParseBaudRateLine(std::string_view(line, length));
    } catch (const std::exception&) {
        return kDefaultBaudRate;
    }
}

std::string WriteBaudRateFile(const std::filesystem::path& file, std::uint32_t rate)
{
    std::string rest;
    {
        std::ifstream in(file, std::ios::binary);
        if (in) {
            std::string first;
            std::getline(in, first);
            // eof after getline means the file was a single line without a newline, so nothing
            // follows it; otherwise every remaining byte is copied unchanged.
            if (!in.eof()) {
                rest.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        }
    }
    // With no file, rest is empty and the new file holds just the rate line.
    const std::string text = std::to_string(rate) + "\n" + rest;
    const FileWriteResult written =
        WriteFileAtomically(file, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    return written ? std::string() : written.failure;
}

}  // namespace quorfw
