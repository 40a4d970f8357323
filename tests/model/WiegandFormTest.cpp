/*
 * Tests WiegandForm, which edits WiegandSettings through text edits. A form is built from
 * settings, and its edits are changed directly. Accept then either writes the edits back or
 * returns the first failing edit as a WiegandFieldRef, leaving Settings as they were. The table
 * test runs every case through the same steps: construct, edit, snapshot Settings, Accept,
 * compare. The other tests cover the live reaction to length edits, what each mode shows, and
 * which edit a refusal sends the user to.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <optional>
#include <string>
#include <utility>

#include "model/WiegandForm.h"

namespace quorfw {

// Failures name the edit readably.
void PrintTo(const WiegandFieldRef& ref, std::ostream* os)
{
    *os << "field " << static_cast<int>(ref.field) << " scanner " << ref.scanner;
}

namespace {

using Field = WiegandField;

// Starts from a unit in single-code mode with 0/8/16 bits.
WiegandSettings SingleCode()
{
    WiegandSettings s;
    s.facilityCodeLength = 8;
    s.userIdLength = 16;
    s.facilityCode = 12;
    // The lengths were set directly, so the total is refreshed here: 8 + 16 = 24 bits. The first
    // case expects that to read as "26 bit", two more than the sum, as every frame text in these
    // tests shows.
    s.RecomputeTotalBits();
    return s;
}

// A serial for scanner 0 is what puts these settings into per-scanner mode; a later test asserts
// PerScannerMode on this start.
WiegandSettings PerScanner()
{
    WiegandSettings s = SingleCode();
    s.scannerSerial[0] = "93245500001111";
    s.scannerFacilityCode[0] = 17;
    return s;
}

// One table row: a label for SCOPED_TRACE, the starting settings, an action on the form's text
// edits, the expected failing edit, and a check that runs only when Accept passes.
struct Case {
    const char* what;
    WiegandSettings start;
    std::function<void(WiegandEdits&)> edit;
    // The edit that fails, or nothing when OK passes.
    std::optional<WiegandFieldRef> failed;
    // For a passing case: what the settings read.
    std::function<void(const WiegandSettings&)> then = {};
};

TEST(WiegandForm, OkChecksTheEditsInOrderAndNamesTheFirstFailure)
{
    const Case cases[] = {
        {"8/16/0 passes as 26 bit", SingleCode(), [](WiegandEdits&) {}, std::nullopt,
         [](const WiegandSettings& s) { EXPECT_EQ(TotalFrameLengthText(s.totalBits), "26 bit"); }},
        {"all lengths 0 give no frame length", SingleCode(),
         [](WiegandEdits& e) {
             // The OEM code length is already 0 from the start, so every length is 0 and totalBits
             // is 0, which the check expects to read as an empty text.
             e.facilityCodeLength = e.userIdLength = "0";
             e.facilityCode = "0";
         },
         std::nullopt, [](const WiegandSettings& s) { EXPECT_EQ(TotalFrameLengthText(s.totalBits), ""); }},
        {"OEM code length 34", SingleCode(), [](WiegandEdits& e) { e.oemCodeLength = "34"; },
         WiegandFieldRef{Field::OemCodeLength}},
        {"facility code length 34", SingleCode(), [](WiegandEdits& e) { e.facilityCodeLength = "34"; },
         WiegandFieldRef{Field::FacilityCodeLength}},
        {"user ID length 34", SingleCode(), [](WiegandEdits& e) { e.userIdLength = "34"; },
         WiegandFieldRef{Field::UserIdLength}},
        {"the first of two bad lengths is named", SingleCode(),
         [](WiegandEdits& e) {
             // The user ID length is typed first, yet the facility code length is named: Accept
             // checks in field order, not in the order of typing.
             e.userIdLength = "40";
             e.facilityCodeLength = "99";
         },
         WiegandFieldRef{Field::FacilityCodeLength}},
        {"user ID length 33 passes", SingleCode(), [](WiegandEdits& e) { e.userIdLength = "33"; }, std::nullopt},
        {"OEM code length 32 passes the length check, fails every code", SingleCode(),
         [](WiegandEdits& e) {
             // A length of 32 or 33 passes the length check itself, but even code 0 is then
             // refused, so the failure lands on the code edit.
             e.oemCodeLength = "32";
             e.oemCode = "0";
         },
         WiegandFieldRef{Field::OemCode}},
        {"OEM code length 33 likewise", SingleCode(),
         [](WiegandEdits& e) {
             e.oemCodeLength = "33";
             e.oemCode = "0";
         },
         WiegandFieldRef{Field::OemCode}},
        {"facility code length 32 fails every code", SingleCode(),
         [](WiegandEdits& e) {
             e.facilityCodeLength = "32";
             e.facilityCode = "0";
         },
         WiegandFieldRef{Field::FacilityCode}},
        {"facility code length 33 likewise", SingleCode(), [](WiegandEdits& e) { e.facilityCodeLength = "33"; },
         WiegandFieldRef{Field::FacilityCode}},
        {"facility code length 31 allows every code", SingleCode(),
         [](WiegandEdits& e) {
             // 31 bits still take 65535, so the boundary against the failing 32 lies between 31
             // and 32.
             e.facilityCodeLength = "31";
             e.facilityCode = "65535";
         },
         std::nullopt},
        {"a length of 260 is 4 in 8 bits and passes", SingleCode(),
         [](WiegandEdits& e) {
             // 260 is kept modulo 256, giving length 4. Code 15 is the largest that fits 4 bits,
             // and the total becomes 4 + 8 + 16 = 28.
             e.oemCodeLength = "260";
             e.oemCode = "15";
         },
         std::nullopt,
         [](const WiegandSettings& s) {
             EXPECT_EQ(s.oemCodeLength, 4);
             EXPECT_EQ(s.oemCode, 15);
             EXPECT_EQ(s.totalBits, 28u);
         }},
        {"OEM code 16 does not fit 4 bits", SingleCode(),
         [](WiegandEdits& e) {
             e.oemCodeLength = "4";
             e.oemCode = "16";
         },
         WiegandFieldRef{Field::OemCode}},
        {"OEM code 255 fits 8 bits", SingleCode(),
         [](WiegandEdits& e) {
             e.oemCodeLength = "8";
             e.oemCode = "255";
         },
         std::nullopt, [](const WiegandSettings& s) { EXPECT_EQ(s.oemCode, 255); }},
        {"OEM code 256 is 0 in 8 bits", SingleCode(),
         [](WiegandEdits& e) {
             // 256 is accepted and read back as 0, so the OEM code wraps instead of being refused,
             // unlike the facility code of 256 two cases below.
             e.oemCodeLength = "8";
             e.oemCode = "256";
         },
         std::nullopt, [](const WiegandSettings& s) { EXPECT_EQ(s.oemCode, 0); }},
        {"facility code 65535 with 16 bits", SingleCode(),
         [](WiegandEdits& e) {
             e.facilityCodeLength = "16";
             e.facilityCode = "65535";
         },
         std::nullopt, [](const WiegandSettings& s) { EXPECT_EQ(s.facilityCode, 65535); }},
        {"facility code 256 with 8 bits in single-code mode", SingleCode(),
         [](WiegandEdits& e) { e.facilityCode = "256"; }, WiegandFieldRef{Field::FacilityCode}},
        {"a scanner's facility code of 256 with 8 bits", PerScanner(),
         [](WiegandEdits& e) { e.scannerFacilityCode[0] = "256"; }, std::nullopt,
         [](const WiegandSettings& s) {
             // In per-scanner mode a scanner code of 256 passes with an 8-bit length, while 257 in
             // the next case fails; the start's single code of 12 is not kept.
             EXPECT_EQ(s.scannerFacilityCode[0], 256);
             EXPECT_EQ(s.facilityCode, 0);  // per-scanner mode: the one code is 0
         }},
        {"a scanner's facility code of 257", PerScanner(), [](WiegandEdits& e) { e.scannerFacilityCode[0] = "257"; },
         WiegandFieldRef{Field::ScannerFacilityCode, 0}},
        {"per-scanner mode still checks the one facility code, 0, against its length", PerScanner(),
         [](WiegandEdits& e) { e.facilityCodeLength = "32"; }, WiegandFieldRef{Field::FacilityCode}},
        {"a 13-character serial", PerScanner(), [](WiegandEdits& e) { e.scannerSerial[2] = "9324550000333"; },
         WiegandFieldRef{Field::ScannerSerial, 2}},
        {"a 15-character serial", PerScanner(), [](WiegandEdits& e) { e.scannerSerial[1] = "932455000022220"; },
         WiegandFieldRef{Field::ScannerSerial, 1}},
        // Both were accepted and then written as one facility code 0.
        {"a serial that does not start with 9", PerScanner(),
         [](WiegandEdits& e) { e.scannerSerial[0] = "12345678901234"; }, WiegandFieldRef{Field::ScannerSerial, 0}},
        {"per-scanner mode without the first scanner", PerScanner(),
         [](WiegandEdits& e) {
             // With scanner 0 cleared and scanner 1 set, the refusal names scanner 0.
             e.scannerSerial[0] = "";
             e.scannerSerial[1] = "93245500002222";
         },
         WiegandFieldRef{Field::ScannerSerial, 0}},
        {"scanners are checked in their order, serial before code", PerScanner(),
         [](WiegandEdits& e) {
             // Scanner 1's code fails before scanner 2's serial "1" is reached, so scanners are
             // checked by index.
             e.scannerFacilityCode[1] = "300";
             e.scannerSerial[2] = "1";
         },
         WiegandFieldRef{Field::ScannerFacilityCode, 1}},
        {"a text that is not a decimal number fails on its edit", SingleCode(),
         [](WiegandEdits& e) { e.userIdLength = "1x"; }, WiegandFieldRef{Field::UserIdLength}},
        {"a negative number is not a decimal number", PerScanner(),
         [](WiegandEdits& e) { e.scannerFacilityCode[3] = "-1"; }, WiegandFieldRef{Field::ScannerFacilityCode, 3}},
        {"a number beyond 32 bits is no number", SingleCode(), [](WiegandEdits& e) { e.facilityCode = "4294967296"; },
         WiegandFieldRef{Field::FacilityCode}},
        {"empty edits read 0, blanks around a number are allowed", SingleCode(),
         [](WiegandEdits& e) {
             // Blanks are trimmed before parsing, and an empty edit reads as 0.
             e.facilityCodeLength = " 8 ";
             e.facilityCode = "";
         },
         std::nullopt,
         [](const WiegandSettings& s) {
             EXPECT_EQ(s.facilityCodeLength, 8);
             EXPECT_EQ(s.facilityCode, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WiegandForm form(c.start);
        c.edit(form.edits);
        // Snapshot taken after the edits and before Accept, so a refused Accept can be compared
        // against it.
        const WiegandSettings before = form.Settings();
        const auto failed = form.Accept();
        // The optionals are equal only when both are empty or both hold the same field and scanner
        // index; PrintTo makes a mismatch readable.
        EXPECT_EQ(failed, c.failed);
        if (failed) {
            EXPECT_EQ(form.Settings(), before);  // a refused OK changes nothing
        } else if (c.then) {
            c.then(form.Settings());
        }
    }
}

// OemCodeLengthEdited reacts before any Accept. A zero length disables the code edit, forces its
// text and the setting to 0, and drops the frame text from 8 + 8 + 16 + 2 = 34 to 26.
TEST(WiegandForm, OemCodeLengthZeroForcesTheCodeToZeroAndTheTotalFollows)
{
    WiegandSettings start = SingleCode();
    start.oemCodeLength = 8;
    start.oemCode = 77;
    start.RecomputeTotalBits();
    WiegandForm form(start);
    EXPECT_EQ(form.edits.oemCode, "77");
    EXPECT_TRUE(form.OemCodeEnabled());
    EXPECT_EQ(form.TotalFrameLengthText(), "34 bit");

    form.edits.oemCodeLength = "0";
    form.OemCodeLengthEdited();
    EXPECT_FALSE(form.OemCodeEnabled());
    EXPECT_EQ(form.edits.oemCode, "0");
    EXPECT_EQ(form.Settings().oemCode, 0);
    EXPECT_EQ(form.TotalFrameLengthText(), "26 bit");

    form.edits.userIdLength = "abc";  // no number yet: counts 0 while typing
    form.UserIdLengthEdited();
    // 0 OEM + 8 facility + 0 user ID bits, plus the 2 the frame text adds, gives 10.
    EXPECT_EQ(form.TotalFrameLengthText(), "10 bit");
}

// The form takes its mode from the starting settings. SelectMode(false) clears every scanner edit
// and shows the kept facility code.
TEST(WiegandForm, TheModeDecidesWhichEditsShowValues)
{
    WiegandSettings start = PerScanner();
    start.facilityCode = 99;           // kept in the unit, not shown in per-scanner mode
    start.scannerFacilityCode[3] = 5;  // an unset entry keeps its code
    WiegandForm form(start);
    ASSERT_TRUE(form.PerScannerMode());
    EXPECT_EQ(form.edits.facilityCode, "");
    EXPECT_EQ(form.edits.scannerSerial[0], "93245500001111");
    EXPECT_EQ(form.edits.scannerFacilityCode[0], "17");
    EXPECT_EQ(form.edits.scannerFacilityCode[3], "5");

    form.SelectMode(false);
    EXPECT_EQ(form.edits.facilityCode, "99");
    for (std::size_t i = 0; i < kWiegandScanners; ++i) {
        EXPECT_EQ(form.edits.scannerSerial[i], "");
        EXPECT_EQ(form.edits.scannerFacilityCode[i], "");
    }
    // Accept in single-code mode drops the whole scanner table: every serial is stored empty and
    // every code as 0, including scanner 3's 5.
    ASSERT_EQ(form.Accept(), std::nullopt);
    EXPECT_FALSE(form.Settings().PerScannerMode());
    EXPECT_EQ(form.Settings().facilityCode, 99);
    for (std::size_t i = 0; i < kWiegandScanners; ++i) {
        EXPECT_EQ(form.Settings().scannerSerial[i], "");
        EXPECT_EQ(form.Settings().scannerFacilityCode[i], 0);
    }
}

TEST(WiegandForm, ARefusedOkPutsTheUserOnAnEditThatCanBeCorrected)
{
    // Facility code length 32 leaves no room for any code; the edit to correct depends on
    // the mode: the one facility code in single-code mode, in per-scanner mode (where that
    // edit is disabled and empty) its length.
    const std::pair<WiegandSettings, WiegandFieldRef> cases[] = {
        {SingleCode(), WiegandFieldRef{Field::FacilityCode}},
        {PerScanner(), WiegandFieldRef{Field::FacilityCodeLength}},
    };
    for (const auto& [start, expected] : cases) {
        WiegandForm form(start);
        form.edits.facilityCodeLength = "32";
        const auto failed = form.Accept();
        // Accept names the facility code in both modes; only EditToCorrect differs, so the
        // editable field is reached through it rather than through Accept's result.
        ASSERT_EQ(failed, WiegandFieldRef{Field::FacilityCode});
        EXPECT_EQ(form.EditToCorrect(*failed), expected);
    }
    // Every other failure is corrected where it failed.
    WiegandForm form(PerScanner());
    form.edits.scannerSerial[1] = "1";
    const auto failed = form.Accept();
    ASSERT_EQ(failed, (WiegandFieldRef{Field::ScannerSerial, 1}));
    EXPECT_EQ(form.EditToCorrect(*failed), (WiegandFieldRef{Field::ScannerSerial, 1}));
}

}  // namespace
}  // namespace quorfw
