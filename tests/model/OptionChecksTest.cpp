/*
 * Tests that the option check boxes are read from and written to a settings store, and the pure
 * rules behind the download progress bar and the end-of-download messages. Each test builds an
 * in-memory store or a table of cases and compares the function's result case by case, so a
 * failing row names itself through the streamed text.
 */
#include <gtest/gtest.h>

#include "tests/support/MemorySettingsStore.h"
#include "base/UiStringIds.h"
#include "model/DownloadBar.h"
#include "model/DownloadOutcome.h"
#include "model/OptionChecks.h"

namespace quorfw::test {
namespace {

// A store with no values gives every box its default: only the two boxes whose control ids match
// the show-at-start and safety-backup ids come out checked.
TEST(OptionChecks, AFreshInstallationHasTheLinesOffAndTheStartUpAndSafetyBackupBoxesOn)
{
    MemorySettingsStore settings;
    const OptionChecks checks = ReadOptionChecks(settings);
    // The table and the returned checks share one index, so checks[k] is compared with the default
    // that belongs to kOptionCheckBoxes[k].
    for (std::size_t k = 0; k < kOptionCheckBoxes.size(); ++k) {
        EXPECT_EQ(checks[k], kOptionCheckBoxes[k].controlId == kShowAtStartControlId ||
                                 kOptionCheckBoxes[k].controlId == kSafetyBackupControlId)
            << kOptionCheckBoxes[k].setting;
    }
}

TEST(OptionChecks, EveryStateComesBackFromTheValueItWasStoredUnder)
{
    // Each box alone checked, so a mix-up of two values shows.
    for (std::size_t on = 0; on < kOptionCheckBoxes.size(); ++on) {
        MemorySettingsStore settings;
        OptionChecks checks{};
        // Only one box is set per round, so if two boxes were written to or read from the same
        // setting, the round trip would differ.
        checks[on] = true;
        // WriteOptionChecks reports success as a bool; a failed write would make the read-back
        // meaningless, so the test stops here.
        ASSERT_TRUE(WriteOptionChecks(settings, checks));
        EXPECT_EQ(ReadOptionChecks(settings), checks) << kOptionCheckBoxes[on].setting;
    }
    // The values the settings hold: one per box, line C under "lnc".
    MemorySettingsStore settings;
    OptionChecks checks{};
    checks[2] = true;
    ASSERT_TRUE(WriteOptionChecks(settings, checks));
    // Index 2 is pinned to control id 1053 and to the "lnc" setting, so a reordered table fails
    // here and not only in the round trip.
    EXPECT_EQ(kOptionCheckBoxes[2].controlId, 1053);
    // A checked box is stored as the integer 1.
    EXPECT_EQ(settings.ReadInt("lnc", -1), 1);
    // An unchecked line box leaves no value at all, while ShowDownload is written as 0 and can
    // still be read back.
    EXPECT_FALSE(settings.Contains("lnf"));
    EXPECT_EQ(settings.ReadInt("ShowDownload", -1), 0);
}

TEST(OptionChecks, AnyStoredValueButZeroIsChecked)
{
    MemorySettingsStore settings;
    // The value 2 is neither 0 nor 1 and must still read as checked, because any non-zero value
    // counts.
    ASSERT_TRUE(settings.WriteInt("lna", 2));
    ASSERT_TRUE(settings.WriteInt("ShowDownload", 0));
    // A text that is not a number cannot be read as an integer, so the box falls back to its
    // fresh-installation default.
    ASSERT_TRUE(settings.WriteString("lnb", "not a number"));
    const OptionChecks checks = ReadOptionChecks(settings);
    EXPECT_TRUE(checks[0]);
    EXPECT_FALSE(checks[1]);  // unreadable: the default
    // checks[7] is expected unchecked once ShowDownload has been stored as 0.
    EXPECT_FALSE(checks[7]);
}

// While the run is going and no progress is reported (0.0), the bar steps one place and wraps from
// 100 to 1, for example 41 to 42. Any other progress sets the bar directly: 37.9 is truncated to
// 37, 250 is capped at 100 and 0.4 drops to 0. Once the run has ended, the position stays as it
// is.
TEST(DownloadBar, StepsWhileTalkingShowsTheFileWhileDownloadingAndStaysWhenEnded)
{
    struct Case {
        bool running;
        double progress;
        int position;
        int next;
    };
    const Case cases[] = {
        {true, 0.0, 0, 1},     {true, 0.0, 41, 42}, {true, 0.0, 99, 100},  {true, 0.0, 100, 1},  {true, 37.9, 5, 37},
        {true, 100.0, 3, 100}, {true, 0.4, 60, 0},  {true, 250.0, 0, 100}, {false, 0.0, 42, 42}, {false, 80.0, 7, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NextDownloadBarPosition(c.running, c.progress, c.position), c.next)
            << c.running << " " << c.progress << " " << c.position;
    }
}

// Result 1 adds "packages downloaded" and result 0 adds "no new packages", unless a failed
// download is the only news. Result -1 yields the unreachable-service text alone. A program
// installed, left to the package manager or not installed always comes first.
TEST(DownloadOutcome, ThePackageManagerAndFailedDownloadsAreToldAndNothingNewIsNotClaimed)
{
    struct Case {
        const char* what;
        DownloadRunFacts facts;
        std::vector<std::uint32_t> messages;
    };
    const Case cases[] = {
        {"installed", {.downloadResult = 0, .programUpdated = true}, {kTextProgramUpdated, kTextNoNewPackages}},
        {"left to the package manager",
         {.downloadResult = 0, .programLeftToPackageManager = true},
         {kTextProgramLeftToPackageManager, kTextNoNewPackages}},
        {"not installed",
         {.downloadResult = 1, .programNotInstalled = true},
         {kTextProgramNotInstalled, kTextPackagesDownloaded}},
        {"a broken download and nothing else", {.downloadResult = 0, .failedDownloads = 1}, {kTextDownloadsFailed}},
        {"one broken, one new",
         {.downloadResult = 1, .failedDownloads = 1},
         {kTextDownloadsFailed, kTextPackagesDownloaded}},
        {"unreachable", {.downloadResult = -1}, {kTextServiceUnreachable}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DownloadOutcomeMessages(c.facts), c.messages) << c.what;
    }
}

}  // namespace
}  // namespace quorfw::test
