#include <gtest/gtest.h>

#include <set>

#include "base/Clock.h"
#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "bus/ConverterHub.h"
#include "bus/DeviceTypes.h"
#include "model/GridRows.h"
#include "model/MainModel.h"
#include "model/SimulationNotice.h"
#include "model/StationKind.h"
#include "model/ToolbarCommands.h"
#include "model/ToolbarLabel.h"
#include "tests/support/BuiltTexts.h"

namespace quorfw::test {
namespace {

// Every toolbar command is reachable from the keyboard, and no two share a key (Qt fires
// neither of two actions bound to the same key).
TEST(WindowViewTest, EveryToolbarCommandHasAKeyOfItsOwn)
{
    std::set<std::string_view> keys;
    for (const ToolbarCommand& entry : kToolbarCommands) {
        const std::string_view key = ToolbarShortcutOf(entry.command);
        EXPECT_FALSE(key.empty()) << "command " << entry.command << " has no key";
        EXPECT_TRUE(keys.insert(key).second) << key << " is bound twice";
    }
    EXPECT_EQ(ToolbarShortcutOf(kCommandHelp), "F1");
    EXPECT_TRUE(ToolbarShortcutOf(kCommandHelpKey).empty());
}

// One pixel per byte: widths the test can count.
int Bytes(std::string_view text)
{
    return static_cast<int>(text.size());
}

TEST(WindowViewTest, LongToolbarLabelsBreakWhereTheWiderLineIsNarrowest)
{
    struct Case {
        const char* text;
        int widest;
        const char* shown;
    };
    const Case cases[] = {
        {"Suchen", 10, "Suchen"},
        {"Protokoll exportieren", 21, "Protokoll exportieren"},  // fits exactly
        {"Protokoll exportieren", 20, "Protokoll\nexportieren"},
        {"Scanner-Firmware", 10, "Scanner-\nFirmware"},
        // The break nearer the middle wins, whichever comes first.
        {"Export the log file", 12, "Export the\nlog file"},
        {"Firmware lettore", 10, "Firmware\nlettore"},
        // One word: nothing to break, it stays whole rather than being cut.
        {"Wiederherstellen", 8, "Wiederherstellen"},
        {"Serviceeinsatz", 8, "Serviceeinsatz"},
        // A hyphen or space at either end is no place to break.
        {"-Firmware ", 4, "-Firmware "},
        // UTF-8 is broken only at ASCII spaces and hyphens.
        {"Napló exportálása", 10, "Napló\nexportálása"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToolbarButtonLabel(c.text, Bytes, c.widest), c.shown) << c.text << " in " << c.widest;
    }
}

TEST(WindowViewTest, RowsSayWhatTheirStationIs)
{
    ASSERT_TRUE(UseBuiltEnglishTexts());
    struct Case {
        int row;
        std::uint32_t type;
        std::uint32_t address;
        StationKind kind;
        const char* tip;
    };
    const Case cases[] = {
        // The unit row is the control unit whatever type the unit reported.
        {kUnitRow, kUnitTypeWiegand, 0x21000001, StationKind::ControlUnit, "Control unit, address 0x21000001"},
        {kUnitRow, 0, 0x21000001, StationKind::ControlUnit, "Control unit, address 0x21000001"},
        {0, kModuleTypeFingerScannerOld, 0x70123456, StationKind::FingerScanner,
         "Finger scanner, address 0x70123456, slot 0"},
        {1, kModuleTypeFingerScanner, 0x50234567, StationKind::FingerScanner,
         "Finger scanner, address 0x50234567, slot 1"},
        {2, kModuleTypeKeypad, 0x80345678, StationKind::Keypad, "Keypad, address 0x80345678, slot 2"},
        // A module whose type is not known (its information read failed) is no finger scanner.
        {3, 0, 0x3000000A, StationKind::OtherReader, "Other reader, address 0x3000000A, slot 3"},
        {3, kUnitTypeWithModules, 0x3000000A, StationKind::OtherReader, "Other reader, address 0x3000000A, slot 3"},
    };
    for (const Case& c : cases) {
        RowCells cells;
        cells.type = c.type;
        cells.address = c.address;
        EXPECT_EQ(StationKindOf(c.row, c.type), c.kind) << c.tip;
        EXPECT_EQ(StationToolTip(c.row, cells), c.tip);
        EXPECT_TRUE(RowHoldsStation(cells)) << c.tip;
    }
    // An update shows every scanned row again, the empty slots too: those show no station.
    RowCells empty;
    empty.identityVisible = true;
    EXPECT_FALSE(RowHoldsStation(empty));
    RowCells serialOnly;
    serialOnly.identity.serial = "30070100003456";
    EXPECT_TRUE(RowHoldsStation(serialOnly));
    // Four kinds, four names: rows of different kinds never read alike.
    std::set<std::string> names;
    for (StationKind kind :
         {StationKind::ControlUnit, StationKind::FingerScanner, StationKind::Keypad, StationKind::OtherReader}) {
        names.insert(StationKindText(kind));
    }
    EXPECT_EQ(names.size(), 4U);
}

TEST(WindowViewTest, TheCaptionSaysSoWhileTheChosenConverterIsTheSimulation)
{
    ASSERT_TRUE(UseBuiltEnglishTexts());
    VirtualClock clock;
    ConverterHub hub;
    MainModel model(hub, clock);
    model.converters = {"FT1234", "tty:/dev/ttyUSB0", "sim", "sim:/tmp/site.json"};
    const std::pair<int, bool> cases[] = {{-1, false}, {0, false}, {1, false}, {2, true}, {3, true}, {4, false}};
    for (const auto& [index, simulated] : cases) {
        model.converterIndex = index;
        EXPECT_EQ(RunsOnSimulation(model), simulated) << "converter " << index;
    }
    EXPECT_EQ(WindowCaption(false), LoadUiString(kTextWindowCaption));
    EXPECT_EQ(WindowCaption(true), LoadUiString(kTextWindowCaption) + " – SIMULATION");
}

}  // namespace
}  // namespace quorfw::test
