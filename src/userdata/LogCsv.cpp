/*
 * Turns access log records into semicolon-separated CSV text with CR LF line ends: a header line
 * of UI texts, then one line per record. 8-bit unit texts are converted to UTF-8, and the whole
 * text is written in one atomic file write.
 */
#include "userdata/LogCsv.h"

#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "packages/PackageText.h"
#include "base/AtomicFileWrite.h"

namespace quorfw {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Unit texts are 8-bit; the export is UTF-8 like every file of the program.
std::string UnitText(const std::string& bytes)
{
    const auto* first = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return EightBitTextToUtf8(std::span(first, bytes.size()));
}

}  // namespace

// Codes without a text, such as '5' and '7', give 0, and LogCsvLine then leaves the event column
// empty.
std::uint32_t LogEventTextId(char eventCode)
{
    switch (eventCode) {
    case '0':
        return kTextLogEvent0;
    case '1':
        return kTextLogEvent1;
    case '2':
        return kTextLogEvent2;
    case '3':
        return kTextLogEvent3;
    case '4':
        return kTextLogEvent4;
    case '6':
        return kTextLogEvent6;
    case '8':
        return kTextLogEvent8;
    case '9':
        return kTextLogEvent9;
    case 'A':
        return kTextLogEventA;
    case 'B':
        return kTextLogEventB;
    case 'C':
        return kTextLogEventC;
    case 'D':
        return kTextLogEventD;
    default:
        return 0;
    }
}

// Only bits 0 to 3 count, each named by its number plus one. For example, 0x05 gives "1, 3", and
// no set bit gives "-".
std::string LogBitsText(std::uint8_t bits)
{
    std::string text;
    for (unsigned bit = 0; bit < 4; ++bit) {
        if ((bits >> bit) & 1u) {
            if (!text.empty()) {
                text += ", ";
            }
            text += static_cast<char>('1' + bit);
        }
    }
    return text.empty() ? "-" : text;
}

std::string LogCsvHeader(const UiTextLookup& text)
{
    std::string line;
    // Every id from the first to the last column id is a column, so that range must follow the
    // field order of LogCsvLine.
    for (std::uint32_t id = kTextLogCsvFirstColumn; id <= kTextLogCsvLastColumn; ++id) {
        if (id != kTextLogCsvFirstColumn) {
            line += ';';
        }
        line += text(id);
    }
    line += kLineEnd;
    return line;
}

std::string LogCsvLine(const LOGRECORD& record, const UiTextLookup& text)
{
    // Date and time are one text, DD.MM.YYYY;hh:mm, that ends at its first zero byte.
    const std::string dateTime =
        record.Day() + "." + record.Month() + "." + record.Year() + ";" + record.Hour() + ":" + record.Minute();
    const std::uint32_t eventText = LogEventTextId(record.EventCode());

    std::string line = std::to_string(record.Number());
    line += ';';
    line += UnitText(record.Text());
    line += ';';
    line += UnitText(dateTime);
    // The record has no seconds, so every time ends in ":00".
    line += ":00;";
    line += std::to_string(record.SecondNumber());
    line += ';';
    line += UnitText(record.SecondText());
    line += ';';
    // The event text comes from the lookup, while the last column repeats the raw event code.
    line += eventText != 0 ? text(eventText) : std::string();
    line += ';';
    line += LogBitsText(record.Bits());
    line += ';';
    // A zero code would put a NUL byte into a text file; it shows as nothing.
    line += UnitText(std::string(1, record.EventCode()));
    line += kLineEnd;
    return line;
}

std::string LogCsvText(std::span<const LOGRECORD> records, const UiTextLookup& text)
{
    std::string csv = LogCsvHeader(text);
    for (const LOGRECORD& record : records) {
        csv += LogCsvLine(record, text);
    }
    return csv;
}

FileWriteResult WriteLogCsv(const std::filesystem::path& path, std::span<const LOGRECORD> records,
                            const UiTextLookup& text)
{
    const std::string csv = LogCsvText(records, text);
    // The file holds exactly the UTF-8 bytes of the text, with no byte order mark.
    return WriteFileAtomically(path, std::span(reinterpret_cast<const std::uint8_t*>(csv.data()), csv.size()));
}

FileWriteResult WriteLogCsv(const std::filesystem::path& path, std::span<const LOGRECORD> records)
{
    // Uses the program's UI string table for the header and the event texts.
    return WriteLogCsv(path, records, [](std::uint32_t id) { return LoadUiString(id); });
}

}  // namespace quorfw
