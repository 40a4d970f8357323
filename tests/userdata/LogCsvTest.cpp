/*
 * Tests the conversion of the unit's raw log records into semicolon-separated CSV lines and files.
 * Record builds a log record by writing fields at fixed byte offsets. LogCsvLine is then checked
 * with IdText as the text lookup, so every event text id shows up literally as "T<id>".
 * LogEventTextId is checked directly against the mapping from event code characters to ids.
 * WriteLogCsv is checked end to end with the English language file, which is located through the
 * QUORFW_SOURCE_DIR environment variable.
 */
#include "userdata/LogCsv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/UiTexts.h"
#include "tests/support/ScratchFolder.h"

namespace quorfw {
namespace {

std::string IdText(std::uint32_t id)
{
    // Makes the text id visible in the output, for example 3001 becomes "T3001".
    return "T" + std::to_string(id);
}

void Put(LOGRECORD& record, std::size_t offset, std::string_view text)
{
    // Copies the characters without a terminator; the caller must keep offset plus length inside
    // the record.
    std::copy(text.begin(), text.end(), record.bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

// A record of 24.12.2025 08:15 at door 3.
LOGRECORD Record(char eventCode, std::uint8_t bits, std::string_view name = "ANNA")
{
    LOGRECORD record;
    record.bytes.fill(0);
    // Byte 3 becomes the first CSV column ("200").
    record.bytes[3] = 200;
    Put(record, 4, name);
    // Time as HHMM at byte 16 ("0815" is printed as 08:15:00) and date as DDMMYYYY at byte 21
    // ("24122025" is printed as 24.12.2025).
    Put(record, 16, "0815");
    Put(record, 21, "24122025");
    record.bytes[30] = 3;
    Put(record, 31, "DOOR");
    record.bytes[36] = static_cast<std::uint8_t>(eventCode);
    // Byte 37 is the output bit set, shown in the outputs column.
    record.bytes[37] = bits;
    return record;
}

TEST(LogCsv, LinesForEventCodesAndBitSets)
{
    struct Case {
        LOGRECORD record;
        std::string line;
    };
    // Bits 0-3 of byte 37 are listed as outputs 1-4, so 0x0A gives "2, 4". Only high bits (0xF0)
    // or no bits give "-". Codes with no text id ('5', 'E') leave the event column empty.
    const std::vector<Case> cases = {
        {Record('0', 0x05), "200;ANNA;24.12.2025;08:15:00;3;DOOR;T3001;1, 3;0\r\n"},
        {Record('4', 0x04), "200;ANNA;24.12.2025;08:15:00;3;DOOR;T3005;3;4\r\n"},
        {Record('5', 0x00), "200;ANNA;24.12.2025;08:15:00;3;DOOR;;-;5\r\n"},
        {Record('6', 0xF0), "200;ANNA;24.12.2025;08:15:00;3;DOOR;T3006;-;6\r\n"},
        {Record('9', 0x0F), "200;ANNA;24.12.2025;08:15:00;3;DOOR;T3008;1, 2, 3, 4;9\r\n"},
        {Record('D', 0x0A), "200;ANNA;24.12.2025;08:15:00;3;DOOR;T3012;2, 4;D\r\n"},
        {Record('E', 0x01), "200;ANNA;24.12.2025;08:15:00;3;DOOR;;1;E\r\n"},
        // Ten characters from byte 4 on: the name shows its first seven.
        {Record('1', 0x02, "ABCDEFGHIJ"), "200;ABCDEFG;24.12.2025;08:15:00;3;DOOR;T3002;2;1\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LogCsvLine(c.record, IdText), c.line);
    }

    // Digits and uppercase 'A'-'D' map to ids 3001-3012, skipping '5' and '7'. Unmapped codes,
    // including lowercase 'a' and NUL, give 0.
    const std::vector<std::pair<char, std::uint32_t>> codes = {
        {'0', 3001}, {'1', 3002}, {'2', 3003}, {'3', 3004}, {'4', 3005}, {'6', 3006},
        {'8', 3007}, {'9', 3008}, {'A', 3009}, {'B', 3010}, {'C', 3011}, {'D', 3012},
        {'5', 0},    {'7', 0},    {'a', 0},    {'E', 0},    {'\0', 0},
    };
    for (const auto& [code, id] : codes) {
        EXPECT_EQ(LogEventTextId(code), id) << code;
    }
}

// Unit texts are 8-bit; the file is UTF-8 and carries no NUL byte.
TEST(LogCsv, UnitTextsBecomeUtf8)
{
    // 0xF6 is one 8-bit character in the record and must come out as the two UTF-8 bytes C3 B6.
    LOGRECORD record = Record('\0', 0, "J\xF6rg");
    record.bytes[22] = 0;  // a date cut short ends the date and time text, as the line format did
    EXPECT_EQ(LogCsvLine(record, IdText), "200;J\xC3\xB6rg;2:00;3;DOOR;;-;\r\n");
}

TEST(LogCsv, HeaderFromTheLanguageFileAndOneLinePerRecord)
{
    const char* source = std::getenv("QUORFW_SOURCE_DIR");
    // The test cannot locate the language file without this variable, so it stops here if the
    // variable is missing.
    ASSERT_NE(source, nullptr);
    const UiTexts texts(std::filesystem::path(source) / "lang", "en_US.UTF-8");
    const UiTextLookup lookup = [&](std::uint32_t id) { return texts.Text(id); };

    test::ScratchFolder folder;
    const std::vector<LOGRECORD> records = {Record('0', 1), Record('B', 8)};
    ASSERT_TRUE(WriteLogCsv(folder / "log.csv", records, lookup));
    // The header row comes from the language file, and every record adds one CRLF-terminated line.
    EXPECT_EQ(folder.Read("log.csv"),
              "No.;Name;Date;Time;Device;Code;Event;Outputs;Event code\r\n"
              "200;ANNA;24.12.2025;08:15:00;3;DOOR;Event 0;1;0\r\n"
              "200;ANNA;24.12.2025;08:15:00;3;DOOR;Event B;4;B\r\n");

    // Writing into a folder that does not exist must report failure.
    EXPECT_FALSE(WriteLogCsv(folder / "missing" / "log.csv", records, lookup));
}

}  // namespace
}  // namespace quorfw
