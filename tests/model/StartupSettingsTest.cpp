/*
 * Tests for what the program reads and decides at start and stores at exit. They cover the
 * baud-rate file, the download reminder's day count, the package folder's default and creation,
 * the combined StartupSettings read, the choice of converter and the start-up plan. Time comes
 * from a VirtualClock set to a fixed local time, and the environment from a captured map, so a
 * test depends neither on the real clock nor on the user's variables. Settings live in a
 * MemorySettingsStore and files in a ScratchFolder.
 */
#include "model/StartupSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>

#include "base/BaudRateFile.h"
#include "base/UiStringIds.h"
#include "model/DownloadReminder.h"
#include "model/StartupPlan.h"
#include "tests/support/MemorySettingsStore.h"
#include "base/PackageFolderPath.h"
#include "base/Clock.h"
#include "tests/support/ScratchFolder.h"

namespace quorfw {
namespace {

// Turns a local date and time text into a wall-clock time. A text that does not parse records a
// failure and yields a default time, so the test keeps running and reports every bad input.
WallClockTime LocalTime(std::string_view text)
{
    const auto local = ParseLocalDateTime(text);
    EXPECT_TRUE(local.has_value()) << text;
    const auto wall = FromLocalDateTime(local.value_or(std::chrono::local_seconds{}));
    EXPECT_TRUE(wall.has_value()) << text;
    return wall.value_or(WallClockTime{});
}

// Builds an environment lookup from a map that the lambda owns. A name missing from the map gives
// nullopt, which keeps an unset variable apart from one set to the empty string.
EnvironmentLookup Environment(std::map<std::string, std::string> vars)
{
    return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
        const auto it = vars.find(name);
        return it == vars.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
}

// Only the first line counts. Leading blanks and text after the number are ignored, as in "  19200
// baud". A missing or empty file, a blank first line, a sign, an overflowing number and 4800 all
// give the default 115200, while 9600 is taken.
TEST(BaudRateFile, FirstLineGivesTheRate)
{
    struct Case {
        const char* content;
        std::uint32_t rate;
    };
    const Case cases[] = {
        {"57600\n", 57600},
        {"57600\r\n230400\n", 57600},
        {"9600", 9600},
        {"  19200 baud\n", 19200},
        {"4800\n", 115200},
        {"baud\n", 115200},
        {"\n57600\n", 115200},
        {"", 115200},
        {"-57600\n", 115200},
        {"99999999999999999\n", 115200},
        // Only 19 characters are read: the digits after them do not count.
        {"000000000000000000057600\n", 115200},
        {"0000000000000057600\n", 57600},
    };
    test::ScratchFolder folder;
    for (const Case& c : cases) {
        folder.Write(kBaudRateFileName, c.content);
        EXPECT_EQ(ReadBaudRateFile(folder / kBaudRateFileName), c.rate) << '"' << c.content << '"';
    }
    // A file that does not exist gives the same default as an unreadable one.
    EXPECT_EQ(ReadBaudRateFile(folder / "missing.ini"), 115200u);
}

// The reminder is due after more than 10 whole days. For example, 10 days and 23 hours before now
// truncates to 10 and is not due, while 11 days is due. Texts that cannot be read, including
// impossible days and hours, count as due, and a time in the future is not due.
TEST(DownloadReminder, MoreThanTenWholeDaysOrUnreadable)
{
    const WallClockTime now = LocalTime("20.01.2025 12:00:00");
    struct Case {
        const char* lastUpdate;
        bool due;
    };
    const Case cases[] = {
        {"09.01.2025 13:00:00", false},  // 10 days 23 hours
        {"10.01.2025 12:00:00", false},  // exactly 10 days
        {"09.01.2025 12:00:00", true},   // 11 days
        {"2025-01-09 11:59:59", true},
        {"9.1.2025 12:00", true},
        {"21.01.2025 12:00:00", false},  // in the future
        {"01.01.2007 12:00:00", true},   // the default
        {"", true},
        {"yesterday", true},
        {"31.02.2025 12:00:00", true},  // no such day
        {"20.01.2025 25:00:00", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DownloadReminderDue(c.lastUpdate, now), c.due) << c.lastUpdate;
    // Whole days are truncated toward zero, so 23 hours ahead counts 0 and five days ahead counts
    // -5.
    EXPECT_EQ(WholeDaysSince("21.01.2025 11:00:00", now), 0) << "less than a day ahead truncates to 0";
    EXPECT_EQ(WholeDaysSince("25.01.2025 12:00:00", now), -5);
}

// Days are counted on the calendar: across the change to summer time 11 calendar days are
// 11 days, although only 10 days and 23 hours pass.
TEST(DownloadReminder, CountsCalendarDaysAcrossSummerTime)
{
    const char* previous = std::getenv("TZ");
    // The old value is copied, because the text that getenv returns may be overwritten by the
    // following setenv.
    const std::string saved = previous ? previous : "";
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    const WallClockTime now = LocalTime("31.03.2025 12:00:00");
    // Only non-fatal EXPECTs come before the restore, so TZ is put back even when a check fails.
    EXPECT_EQ(WholeDaysSince("20.03.2025 12:00:00", now), 11);
    EXPECT_TRUE(DownloadReminderDue("20.03.2025 12:00:00", now));
    if (previous)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

// data_ names a folder inside the scratch folder that the fixture does not create, so each test
// decides which parts of it exist.
class PackageFolderTest : public ::testing::Test {
protected:
    test::ScratchFolder scratch_;
    std::string data_ = (scratch_ / "data").string();
};

TEST_F(PackageFolderTest, DefaultIsCreatedWhenItsParentExists)
{
    std::filesystem::create_directories(scratch_ / "data/quor");
    // The trailing slash on the data home does not double in the result.
    const std::string folder = PreparePackageFolder("", Environment({{"XDG_DATA_HOME", data_ + "/"}}));
    EXPECT_EQ(folder, data_ + "/quor/ModuleUpdate/");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST_F(PackageFolderTest, DefaultAndItsCompanyFolderAreCreatedInAnExistingDataHome)
{
    std::filesystem::create_directories(scratch_ / "data");
    // Only the data home exists; the company folder and the package folder below it are both
    // created.
    const std::string folder = PreparePackageFolder("", Environment({{"XDG_DATA_HOME", data_}}));
    EXPECT_EQ(folder, data_ + "/quor/ModuleUpdate/");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST_F(PackageFolderTest, DefaultIsNotCreatedWithoutTheDataHome)
{
    // The path is still returned, but nothing is created when the data home itself is missing.
    const std::string folder = PreparePackageFolder("", Environment({{"XDG_DATA_HOME", data_}}));
    EXPECT_EQ(folder, data_ + "/quor/ModuleUpdate/");
    EXPECT_FALSE(std::filesystem::exists(scratch_ / "data"));
}

TEST_F(PackageFolderTest, DefaultFollowsTheDataHome)
{
    const std::string home = scratch_.Path().string();
    // XDG_DATA_HOME that is unset, empty or relative falls back to HOME/.local/share; only an
    // absolute value is used as given.
    EXPECT_EQ(DefaultPackageFolder(Environment({{"HOME", home}})), home + "/.local/share/quor/ModuleUpdate/");
    EXPECT_EQ(DefaultPackageFolder(Environment({{"HOME", home}, {"XDG_DATA_HOME", ""}})),
              home + "/.local/share/quor/ModuleUpdate/");
    EXPECT_EQ(DefaultPackageFolder(Environment({{"HOME", home}, {"XDG_DATA_HOME", "relative/data"}})),
              home + "/.local/share/quor/ModuleUpdate/");
    EXPECT_EQ(DefaultPackageFolder(Environment({{"HOME", home}, {"XDG_DATA_HOME", "/srv/data"}})),
              "/srv/data/quor/ModuleUpdate/");
}

TEST_F(PackageFolderTest, StoredPathIsUsedWithATrailingSlash)
{
    std::filesystem::create_directories(scratch_ / "data/quor");
    const auto env = Environment({{"XDG_DATA_HOME", data_}});
    // A stored path is returned with exactly one trailing slash and is not created here.
    EXPECT_EQ(PreparePackageFolder("/media/usb/packages", env), "/media/usb/packages/");
    EXPECT_EQ(PreparePackageFolder("/media/usb/packages/", env), "/media/usb/packages/");
    // With a stored path in use, the default folder is not created even though its parent exists.
    EXPECT_FALSE(std::filesystem::exists(scratch_ / "data/quor/ModuleUpdate")) << "the default is not created";
}

class StartupSettingsTest : public ::testing::Test {
protected:
    // Reads the settings with the fixture's store, the clock, a baud-rate file in the scratch
    // folder and the lookup, so a test changes only what it needs.
    StartupSettings Read() { return ReadStartupSettings(store_, clock_, scratch_ / kBaudRateFileName, env_); }

    test::ScratchFolder scratch_;
    MemorySettingsStore store_;
    // Every test sees the same fixed local "now"; the reminder tests pick their LastUpdate values
    // relative to it.
    VirtualClock clock_{LocalTime("20.01.2025 12:00:00")};
    EnvironmentLookup env_ = Environment({{"XDG_DATA_HOME", (scratch_ / "data").string()}});
};

TEST_F(StartupSettingsTest, FreshInstallation)
{
    std::filesystem::create_directories(scratch_ / "data/quor");
    const StartupSettings settings = Read();
    EXPECT_EQ(settings.baudRate, 115200u);
    EXPECT_EQ(settings.converterIndex, 0);
    EXPECT_EQ(settings.userName, "");
    EXPECT_EQ(settings.packageFolder, (scratch_ / "data").string() + "/quor/ModuleUpdate/");
    EXPECT_TRUE(std::filesystem::is_directory(settings.packageFolder));
    EXPECT_TRUE(settings.reminderDue) << "the default LastUpdate lies long past";
    EXPECT_EQ(settings.reminderText, kTextNoSearchYet) << "no search was ever made: not 'more than 10 days ago'";
    // The start writes ShowDownload as 1 when the reminder is due, so the options dialog opens.
    EXPECT_EQ(store_.ReadInt(kSettingShowDownload, -1), 1);
    EXPECT_TRUE(settings.openOptionsDialog);
    EXPECT_FALSE(settings.downgradeAllowed);
    EXPECT_FALSE(store_.Contains(kSettingPath)) << "the default folder is stored at exit, not at start";
}

TEST_F(StartupSettingsTest, StoredValues)
{
    scratch_.Write(kBaudRateFileName, "57600\n");
    ASSERT_TRUE(store_.WriteInt(kSettingUsb, 1));
    ASSERT_TRUE(store_.WriteString(kSettingConverter, "FT2"));
    ASSERT_TRUE(store_.WriteString(kSettingUsername, "Zoë Kovács"));
    ASSERT_TRUE(store_.WriteString(kSettingPath, "/srv/packages/"));
    const StartupSettings settings = Read();
    EXPECT_EQ(settings.baudRate, 57600u);
    // The converter index comes from the stored USB value, and the converter id from its own
    // setting.
    EXPECT_EQ(settings.converterIndex, 1);
    EXPECT_EQ(settings.converterId, "FT2");
    EXPECT_EQ(settings.userName, "Zoë Kovács");
    EXPECT_EQ(settings.packageFolder, "/srv/packages/");
}

TEST_F(StartupSettingsTest, ReminderAfterElevenDaysSetsShowDownload)
{
    ASSERT_TRUE(store_.WriteInt(kSettingShowDownload, 0));
    ASSERT_TRUE(store_.WriteString(kSettingLastUpdate, "09.01.2025 12:00:00"));
    const StartupSettings settings = Read();
    EXPECT_TRUE(settings.reminderDue);
    EXPECT_EQ(settings.reminderText, kTextDownloadReminder);
    // The overdue reminder turns ShowDownload back on in the store, so the options dialog is
    // opened.
    EXPECT_EQ(store_.ReadInt(kSettingShowDownload, -1), 1);
    EXPECT_TRUE(settings.openOptionsDialog);
}

TEST_F(StartupSettingsTest, RecentDownloadAndShowDownloadOffOpenNothing)
{
    ASSERT_TRUE(store_.WriteInt(kSettingShowDownload, 0));
    // One hour short of 11 days, so 10 whole days and not due; ShowDownload stays 0.
    ASSERT_TRUE(store_.WriteString(kSettingLastUpdate, "09.01.2025 13:00:00"));
    const StartupSettings settings = Read();
    EXPECT_FALSE(settings.reminderDue);
    EXPECT_EQ(store_.ReadInt(kSettingShowDownload, -1), 0);
    EXPECT_FALSE(settings.openOptionsDialog);
}

TEST_F(StartupSettingsTest, OnlyOneValueEnablesDowngrades)
{
    // Only the exact value 613475 allows downgrades; its neighbours, 1 and 0 do not.
    const std::pair<int, bool> cases[] = {{613475, true}, {613474, false}, {613476, false}, {1, false}, {0, false}};
    for (const auto& [value, allowed] : cases) {
        ASSERT_TRUE(store_.WriteInt(kSettingDowngradePossible, value));
        EXPECT_EQ(Read().downgradeAllowed, allowed) << value;
    }
    // The same setting stored as text is read as the number, so this is parsed and not compared as
    // a string.
    ASSERT_TRUE(store_.WriteString(kSettingDowngradePossible, "613475"));
    EXPECT_TRUE(Read().downgradeAllowed) << "a stored text reads as the number";
}

TEST_F(StartupSettingsTest, ExitStoresConverterAndFolder)
{
    const std::vector<std::string> converters{"FT1", "FT2"};
    // The stored id is the entry at the chosen index, here the one at index 1.
    EXPECT_TRUE(SaveExitSettings(store_, converters, 1, "/srv/packages/"));
    EXPECT_EQ(store_.ReadInt(kSettingUsb, 0), 1);
    EXPECT_EQ(store_.ReadString(kSettingConverter, ""), "FT2");
    EXPECT_EQ(store_.ReadString(kSettingPath, ""), "/srv/packages/");
    // Nothing selected (none connected): the index says so, the id is kept for the next start.
    EXPECT_TRUE(SaveExitSettings(store_, {}, -1, "/srv/packages/"));
    EXPECT_EQ(store_.ReadInt(kSettingUsb, 0), -1);
    EXPECT_EQ(store_.ReadString(kSettingConverter, ""), "FT2");
}

// The stored id wins whenever it is listed. Otherwise the stored index is used if it lies within
// the list, and otherwise the first entry. An empty list gives -1.
TEST(ChooseConverter, ByIdThenByIndexThenTheFirst)
{
    const std::vector<std::string> listed{"FT9", "FT1", "tty:/dev/ttyUSB0"};
    struct Case {
        const char* id;
        int index;
        int chosen;
    };
    const Case cases[] = {
        {"FT1", 0, 1},               // the id wins over an index that now points elsewhere
        {"tty:/dev/ttyUSB0", 7, 2},  // ... and over one beyond the list
        {"FT2", 2, 2},               // an id no longer listed: the index
        {"", 1, 1},                  // no id stored yet (older settings): the index
        {"FT2", 3, 0},               // neither: the first entry
        {"FT2", -1, 0},
        {"ft1", 5, 0},  // ids are compared exactly
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseConverter(listed, c.id, c.index), c.chosen) << c.id << ' ' << c.index;
    }
    EXPECT_EQ(ChooseConverter({}, "FT1", 0), -1) << "nothing listed, nothing selected";
}

// Facts are given in field order, the case texts naming each one. The welcome appears only when
// the facts show neither packages nor an earlier search, and then nothing else is planned.
// Otherwise the reminder text is planned only when the reminder is due. The check follows the mode
// while ShowDownload is set, and there is none when ShowDownload is 0.
TEST(StartupPlan, OneBoxAtMostAndTheCheckAsTheModeSays)
{
    using Mode = StartupCheckMode;
    struct Case {
        const char* what;
        StartupFacts facts;
        StartupPlan plan;
    };
    const Case cases[] = {
        {"fresh: the welcome alone, though the reminder is due and ShowDownload is 1",
         {false, false, true, kTextNoSearchYet, true, Mode::Dialog},
         {true, 0, StartupCheck::None}},
        {"no package, searched before: the reminder rule",
         {false, true, true, kTextDownloadReminder, true, Mode::Background},
         {false, kTextDownloadReminder, StartupCheck::Background}},
        {"packages copied by hand, never searched: no welcome",
         {true, false, true, kTextNoSearchYet, true, Mode::Background},
         {false, kTextNoSearchYet, StartupCheck::Background}},
        {"recent search, ShowDownload 1: background by default",
         {true, true, false, kTextDownloadReminder, true, Mode::Background},
         {false, 0, StartupCheck::Background}},
        {"recent search, ShowDownload 1, dialog chosen",
         {true, true, false, kTextDownloadReminder, true, Mode::Dialog},
         {false, 0, StartupCheck::Dialog}},
        {"ShowDownload 0: nothing at all", {true, true, false, kTextDownloadReminder, false, Mode::Dialog}, {}},
    };
    for (const Case& c : cases) {
        const StartupPlan plan = PlanStartup(c.facts);
        EXPECT_EQ(plan.welcome, c.plan.welcome) << c.what;
        EXPECT_EQ(plan.message, c.plan.message) << c.what;
        EXPECT_EQ(plan.check, c.plan.check) << c.what;
    }
}

// A missing value reads as Background, and so does every stored value other than 1, including 0
// and 7.
TEST(StartupPlan, TheModeSettingDefaultsToTheBackground)
{
    MemorySettingsStore settings;
    EXPECT_EQ(ReadStartupCheckMode(settings), StartupCheckMode::Background);
    const std::pair<int, StartupCheckMode> cases[] = {{1, StartupCheckMode::Dialog},
                                                      {0, StartupCheckMode::Background},
                                                      {7, StartupCheckMode::Background}};
    for (const auto& [value, mode] : cases) {
        (void)settings.WriteInt(kSettingStartupCheck, value);
        EXPECT_EQ(ReadStartupCheckMode(settings), mode) << value;
    }
}

}  // namespace
}  // namespace quorfw
