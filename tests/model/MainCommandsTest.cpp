/*
 * Checks the toolbar enabling rules: CommandEnabled against a table of CommandState values for
 * every toolbar command, CommandStateOf as derived from a MainModel, ReloadPackageList emptying
 * the package selector when the folder cannot be read, and the display text of converter entries.
 */
#include <gtest/gtest.h>

#include <map>

#include "model/MainCommands.h"
#include "model/MainModel.h"
#include "model/PackageList.h"
#include "bus/ConverterHub.h"
#include "base/Clock.h"
#include "tests/support/RecordingHost.h"

namespace quorfw::test {
namespace {

// The model states the rules tell apart, and which commands each enables.
struct RuleCase {
    const char* name;
    CommandState state;
    // Every toolbar command not in this list is expected to be disabled, so each row fixes the
    // state of all of them.
    std::vector<std::uint32_t> enabled;
};

TEST(MainCommandsTest, EnablingRulesOverModelStates)
{
    // The base set that every row includes except the service visit between its operations, which
    // keeps only versions, help and about.
    const std::vector<std::uint32_t> always = {kCommandVersions, kCommandHelp,   kCommandAbout,   kCommandBackup,
                                               kCommandRestore,  kCommandExport, kCommandSiteBook};
    // Appends the base set to the row's own extra commands.
    auto with = [&](std::vector<std::uint32_t> more) {
        more.insert(more.end(), always.begin(), always.end());
        return more;
    };
    // States are brace-initialised in member order: busy, selectorHasEntries, anyOffered,
    // unitType, module0Serial, then the two later flags that only the last two rows set. Update
    // needs both a selector entry and an offer, Wiegand shows up only for unit type 9, and device
    // firmware is enabled by the serial "93245512345678" but not when "932455" sits in the middle
    // of the serial.
    const RuleCase cases[] = {
        {"idle at start", {}, with({kCommandScan, kCommandOptions, kCommandExit, kCommandServiceVisit})},
        {"offered but no selector entry",
         {false, false, true, 3, ""},
         with({kCommandScan, kCommandOptions, kCommandExit, kCommandServiceVisit})},
        {"entries but nothing ever offered",
         {false, true, false, 3, ""},
         with({kCommandScan, kCommandOptions, kCommandExit, kCommandServiceVisit})},
        {"entries and offered",
         {false, true, true, 3, ""},
         with({kCommandScan, kCommandUpdate, kCommandOptions, kCommandExit, kCommandServiceVisit})},
        {"unit of type 9",
         {false, false, false, 9, ""},
         with({kCommandScan, kCommandOptions, kCommandExit, kCommandServiceVisit, kCommandWiegand})},
        {"module 0 a programmable scanner",
         {false, false, false, 3, "93245512345678"},
         with({kCommandScan, kCommandOptions, kCommandExit, kCommandServiceVisit, kCommandDeviceFirmware})},
        {"article only in the middle",
         {false, false, false, 3, "10932455123456"},
         with({kCommandScan, kCommandOptions, kCommandExit, kCommandServiceVisit})},
        {"running, everything else set", {true, true, true, 9, "93245512345678"}, always},
        // The visit updates, which a download run must not see.
        {"offered while a download goes on",
         {false, true, true, 3, "", true},
         with({kCommandScan, kCommandOptions, kCommandExit})},
        // Between a visit's operations (its question open) nothing else takes the bus.
        {"a service visit between its operations",
         {false, true, true, 9, "93245512345678", false, true},
         {kCommandVersions, kCommandHelp, kCommandAbout}},
    };
    for (const RuleCase& c : cases) {
        for (const ToolbarCommand& command : kToolbarCommands) {
            // A command is expected enabled exactly when the row lists it.
            const bool expected = std::find(c.enabled.begin(), c.enabled.end(), command.command) != c.enabled.end();
            EXPECT_EQ(CommandEnabled(command.command, c.state), expected) << c.name << ", command " << command.command;
        }
    }
    // For id 1071 the result is an empty optional, which is distinct from a disabled command.
    EXPECT_FALSE(CommandEnabled(1071, {}).has_value());
}

TEST(MainCommandsTest, StateOfTheModelAndTheReload)
{
    VirtualClock clock;
    ConverterHub hub;
    MainModel model(hub, clock);
    model.selector = {{"A", 0}};
    model.selectorIndex = 0;
    model.displayed.unit.type = 9;
    model.displayed.modules[0].serial = "93245500000001";
    // CommandStateOf copies busy, whether the selector has entries, the offer flag, the unit type
    // and module 0's serial from the model.
    CommandState state = CommandStateOf(model);
    EXPECT_FALSE(state.busy);
    EXPECT_TRUE(state.selectorHasEntries);
    EXPECT_FALSE(state.anyOffered);
    EXPECT_EQ(state.unitType, 9u);
    EXPECT_EQ(state.module0Serial, "93245500000001");

    // With a selector entry present, setting the offer flag is enough to enable Update.
    model.SetAnyOffered();
    EXPECT_TRUE(*CommandEnabled(kCommandUpdate, CommandStateOf(model)));

    class SelectorHost : public RecordingHost {
    public:
        std::vector<std::vector<SelectorEntry>> selectors;
        void SetPackageSelector(const std::vector<SelectorEntry>& entries) override { selectors.push_back(entries); }
    } host;
    // An unreadable folder makes the reload send exactly one empty selector to the host, empty the
    // model's selector and set its index to -1, which disables Update again even though the offer
    // flag was set.
    model.packageFolder = "/nonexistent-quorfw-folder/";
    ReloadPackageList(model, host);
    ASSERT_EQ(host.selectors.size(), 1u);
    EXPECT_TRUE(host.selectors[0].empty());
    EXPECT_TRUE(model.selector.empty());
    EXPECT_EQ(model.selectorIndex, -1);
    EXPECT_FALSE(*CommandEnabled(kCommandUpdate, CommandStateOf(model)));
}

TEST(MainCommandsTest, ConverterEntries)
{
    // Serial-like ids get the "930105" prefix, while "sim" and a tty path are shown unchanged.
    EXPECT_EQ(ConverterEntryText("FT4ABC12"), "930105FT4ABC12");
    EXPECT_EQ(ConverterEntryText("sim"), "sim");
    EXPECT_EQ(ConverterEntryText("tty:/dev/ttyUSB0"), "tty:/dev/ttyUSB0");
}

}  // namespace
}  // namespace quorfw::test
