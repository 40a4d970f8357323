/*
 * Tests the functions that turn the site book's installations and history into view rows, the
 * filter over installations, the two buttons and the last-service line. Each test builds its own
 * installations with Installation and its own history with Entry. It then compares the texts the
 * functions produce. Those texts come from the built English language files, which SetUp loads
 * before every test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/LocalDateTime.h"
#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "sitebook/SiteBookView.h"
#include "tests/support/BuiltTexts.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SiteBookSamples.h"

namespace quorfw {
namespace {

using namespace std::chrono;

using test::LocalMs;

// Every installation is last seen at 14:10:59 local time, so a shown "14:10" proves the seconds
// are dropped rather than rounded.
InstallationSummary Installation(const std::string& unit, std::uint32_t type, const std::string& converter = "sim")
{
    InstallationSummary s;
    s.unitSerial = unit;
    s.unitType = type;
    s.converterId = converter;
    s.lastSeenMs = LocalMs("2026-11-02T14:10:59");
    return s;
}

HistoryEntry Entry(std::int64_t id, const std::string& unit, OperationKind kind, const char* localStart,
                   const std::string& technician = "Tech")
{
    // An empty unit still gives SampleRecord a fourteen-digit serial, while the entry's own unit
    // stays empty; that empty unit is what the unitless cases below depend on.
    HistoryEntry entry{id, unit, test::SampleRecord(kind, unit.empty() ? "00000000000000" : unit, LocalMs(localStart))};
    entry.record.technician = technician;
    return entry;
}

class SiteBookViewTest : public ::testing::Test {
protected:
    // Without QUORFW_BINARY_DIR no texts load and the expected strings such as "Wiegand setting"
    // could not match, so the test stops here.
    void SetUp() override { ASSERT_TRUE(test::UseBuiltEnglishTexts()); }
};

// The filter matches every word in the serial (or the converter of a unitless installation)
// or the type, whatever the case; the book's order is kept.
TEST_F(SiteBookViewTest, FilterMatchesSerialOrTypeWordByWord)
{
    const std::vector<InstallationSummary> book = {Installation("10030100001234", 3), Installation("20090100004321", 9),
                                                   Installation("", 0, "FT4ABC"), Installation("55555555555555", 7)};
    // The rows for an empty filter serve as the expected rows of every case below, so a filtered
    // row must equal its unfiltered one.
    const std::vector<SiteBookInstallationRow> all = InstallationRows(book, "");
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].serialText, "10030100001234");
    EXPECT_EQ(all[0].typeText, "3");
    EXPECT_EQ(all[0].lastSeenText, "2026-11-02 14:10");  // local time, to the minute
    // A unitless installation shows its converter in the serial column, and type 0 shows as an
    // empty type.
    EXPECT_EQ(all[2].serialText, "(converter FT4ABC)");
    EXPECT_EQ(all[2].typeText, "");

    // "1003 9" finds nothing because each word must match the same row: row 0 has 1003 but type 3.
    // "converter" finds nothing because the filter looks at the converter id, not the shown text.
    const struct {
        const char* filter;
        std::vector<std::size_t> shown;
    } cases[] = {
        {"  ", {0, 1, 2, 3}}, {"1003", {0}},   {"7", {3}},  // the type alone
        {"ft4abc", {2}},      {"2009 9", {1}}, {"1003 9", {}}, {"converter", {}},
    };
    for (const auto& c : cases) {
        std::vector<SiteBookInstallationRow> expected;
        for (const std::size_t i : c.shown) {
            expected.push_back(all[i]);
        }
        EXPECT_EQ(InstallationRows(book, c.filter), expected) << '"' << c.filter << '"';
    }
}

// The operations of the chosen installation only, newest first (one start: the later record
// first), with the outcome and what changed.
TEST_F(SiteBookViewTest, OperationsOfOneInstallationNewestFirst)
{
    const std::string unit = "10030100001234";
    std::vector<HistoryEntry> history = {
        Entry(1, unit, OperationKind::Scan, "2026-11-02T09:00"),
        Entry(4, unit, OperationKind::Backup, "2026-11-02T10:00"),
        Entry(2, "20090100004321", OperationKind::Update, "2026-11-02T11:00"),
        Entry(3, unit, OperationKind::Update, "2026-11-02T09:30"),
        Entry(5, unit, OperationKind::Wiegand, "2026-11-02T10:00"),
        Entry(6, "", OperationKind::Scan, "2026-11-02T12:00"),
        Entry(7, "", OperationKind::Download, "2026-11-02T12:30"),
    };
    // Index 4 is entry 5, the Wiegand setting, which fails with a message.
    history[4].record.outcome = OperationOutcome::Failed;
    history[4].record.messageText = "The unit did not answer.";

    const std::vector<SiteBookOperationRow> rows =
        OperationRows(history, InstallationRows({Installation(unit, 3)}, "").front());
    ASSERT_EQ(rows.size(), 4u);
    // Entries 5 and 4 both start at 10:00; 5 comes later in the history and is listed first. Entry
    // 2 belongs to another unit, and entries 6 and 7 have no unit, so all three are left out.
    const std::int64_t order[] = {5, 4, 3, 1};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].id, order[i]) << i;
    }
    EXPECT_EQ(rows[0].timeText, "2026-11-02 10:00");
    EXPECT_EQ(rows[0].kindText, "Wiegand setting");
    EXPECT_EQ(rows[0].outcomeText, "failed: The unit did not answer.");
    // The failed row still shows the changes of the sample record; the outcome alone carries the
    // failure.
    EXPECT_EQ(rows[0].changesText, "The unit acknowledged the new values.");
    EXPECT_EQ(rows[1].outcomeText, "completed");
    // The changes column holds only the file name, while backupFile keeps the full path.
    EXPECT_EQ(rows[1].changesText, "b.bin, 12 users");
    EXPECT_EQ(rows[1].backupFile, "/nowhere/b.bin");
    EXPECT_EQ(rows[2].changesText,
              "Module 0: 3.0.4.19 \u2192 3.0.5.0\nModule 1: 3.0.4.19 \u2192 3.0.5.0 (other version)");
    EXPECT_EQ(rows[2].backupFile, "");
    EXPECT_EQ(rows[3].changesText, "");

    // Unitless operations belong to their converter's installation; downloads to none.
    const std::vector<SiteBookOperationRow> unitless =
        OperationRows(history, InstallationRows({Installation("", 0, "sim")}, "").front());
    ASSERT_EQ(unitless.size(), 1u);
    EXPECT_EQ(unitless[0].id, 6);
}

// The report needs a unit serial; the backup's folder needs a backup (or restore) whose file
// is still there.
TEST_F(SiteBookViewTest, ButtonsFollowTheChoiceAndTheFile)
{
    const test::ScratchFolder folder;
    const std::string present = (folder.Path() / "unit.bin").string();
    // A real file is written so that the case with a file on disk can show the backup.
    std::ofstream(present) << "backup";
    const SiteBookInstallationRow unit = InstallationRows({Installation("10030100001234", 3)}, "").front();
    const SiteBookInstallationRow unitless = InstallationRows({Installation("", 0, "sim")}, "").front();
    const auto operation = [](const std::string& backupFile) {
        SiteBookOperationRow row;
        row.backupFile = backupFile;
        return row;
    };
    const SiteBookOperationRow withFile = operation(present);
    const SiteBookOperationRow fileGone = operation((folder.Path() / "gone.bin").string());
    // The folder exists but is not a file, so it must not count as a backup on disk.
    const SiteBookOperationRow aFolder = operation(folder.Path().string());
    const SiteBookOperationRow noFile = operation("");

    const struct {
        const char* name;
        const SiteBookInstallationRow* installation;
        const SiteBookOperationRow* operation;
        bool report;
        bool showBackup;
    } cases[] = {
        {"nothing chosen", nullptr, nullptr, false, false},
        {"installation only", &unit, nullptr, true, false},
        {"backup on file", &unit, &withFile, true, true},
        {"backup file gone", &unit, &fileGone, true, false},
        {"a folder where the file was", &unit, &aFolder, true, false},
        {"no backup file", &unit, &noFile, true, false},
        {"unitless installation", &unitless, &withFile, false, true},
    };
    for (const auto& c : cases) {
        // Null pointers stand for nothing chosen. The unitless case shows that the backup button
        // does not need a unit serial, while the report does.
        const SiteBookButtons buttons = SiteBookButtonsFor(c.installation, c.operation);
        EXPECT_EQ(buttons.serviceReport, c.report) << c.name;
        EXPECT_EQ(buttons.showBackup, c.showBackup) << c.name;
    }
}

// The last service: the newest operation that worked on the unit, by whom; a scan only looks,
// so the one just made (and any other) does not count.
TEST_F(SiteBookViewTest, LastServiceIsTheNewestWorkOnTheUnit)
{
    const std::string unit = "10030100001234";
    const std::vector<HistoryEntry> history = {
        Entry(5, unit, OperationKind::Scan, "2026-11-03T08:00", "Bob"),  // the scan just made
        Entry(4, "20090100004321", OperationKind::Backup, "2026-11-02T16:00", "Eve"),
        Entry(3, unit, OperationKind::Scan, "2026-11-02T15:00", "Bob"),
        Entry(2, unit, OperationKind::Backup, "2026-11-02T14:10", "J. Smith"),
        Entry(1, unit, OperationKind::Update, "2026-11-02T09:00", "Ann"),
    };
    // Entries 5 and 3 are scans and entry 4 is another unit, so the newest work on this unit is
    // backup 2 at 14:10, not the older update 1.
    EXPECT_EQ(LastServiceText(history, unit), "Last serviced 2026-11-02 14:10 by J. Smith");

    std::vector<HistoryEntry> nameless = history;
    nameless[3].record.technician.clear();
    // An empty technician drops the " by ..." part instead of leaving it blank.
    EXPECT_EQ(LastServiceText(nameless, unit), "Last serviced 2026-11-02 14:10");

    const std::vector<HistoryEntry> scansOnly = {history[0], history[2]};
    EXPECT_EQ(LastServiceText(scansOnly, unit), std::nullopt);
    EXPECT_EQ(LastServiceText(history, "30000000000000"), std::nullopt);
    // An empty serial matches nothing, even though the history holds entries.
    EXPECT_EQ(LastServiceText(history, ""), std::nullopt);
}

}  // namespace
}  // namespace quorfw
