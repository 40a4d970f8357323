/*
 * Tests SiteBook, the SQLite book of operation records, and the helpers that place the book and
 * the safety backups. Fixture tests open a book at scratch/data/sitebook.sqlite with a
 * VirtualClock, record sample operations and read them back through History, Installations or
 * KnownBackups. QueryBook meanwhile checks the file directly with SQL. Further tests cover
 * migration from an empty file and from schema 1, refusal of a newer schema, setting a damaged
 * file aside, unwritable places, two writer processes at once and a writer killed mid-write. The
 * last two tests check how environment variables choose folders and how safety backup files are
 * named and ordered.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/Clock.h"
#include "base/Sha256.h"
#include "sitebook/SafetyBackupStore.h"
#include "sitebook/SiteBook.h"
#include "sitebook/SiteBookLocation.h"
#include "tests/support/BuiltTexts.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SiteBookSamples.h"

namespace quorfw {
namespace {

using test::QueryBook;
using test::SampleRecord;

// Reads the whole file as raw bytes, so a test can check that a book was left unchanged byte for
// byte or set aside whole.
std::string ReadBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// An environment of these variables only.
EnvironmentLookup EnvOf(std::initializer_list<std::pair<const char*, const char*>> vars)
{
    // The lambda keeps its own vector copy because the initializer_list's array lives only until
    // EnvOf returns. A lookup returns the first pair whose name matches, and nullopt otherwise, so
    // unlisted variables count as unset.
    return [vars = std::vector(vars)](const char* name) -> std::optional<std::string> {
        for (const auto& [n, v] : vars) {
            if (std::string_view(n) == name) {
                return v;
            }
        }
        return std::nullopt;
    };
}

class SiteBookTest : public testing::Test {
protected:
    // Notices are compared with English phrases, so the built English texts are loaded once for
    // the whole suite.
    static void SetUpTestSuite() { ASSERT_TRUE(test::UseBuiltEnglishTexts()); }

    // Tests that write this file themselves first create its data folder.
    std::filesystem::path File() const { return scratch_ / "data" / "sitebook.sqlite"; }
    std::string Count(const std::string& table) const
    {
        // A failed query shows as "<unreadable>", so the count comparison fails plainly instead of
        // reading an empty optional.
        return QueryBook(File(), "SELECT count(*) FROM " + table).value_or("<unreadable>");
    }

    // Time source of every book under test, moved by hand where a test needs a later time.
    VirtualClock clock;
    test::ScratchFolder scratch_;
};

// Every kind of operation comes back as it was recorded, newest first, and the filters pick.
TEST_F(SiteBookTest, RecordsOfEveryKindReadBackWhole)
{
    std::vector<OperationRecord> recorded;
    // Start times are milliseconds since the epoch, one minute apart, so newest first is a strict
    // order.
    std::int64_t start = 1'780'000'000'000;
    for (const OperationKind kind :
         {OperationKind::Scan, OperationKind::Update, OperationKind::Backup, OperationKind::Export,
          OperationKind::Restore, OperationKind::Wiegand, OperationKind::DeviceFirmware, OperationKind::Download}) {
        recorded.push_back(SampleRecord(kind, "A0000001", start += 60'000));
    }
    recorded[2].outcome = OperationOutcome::Failed;
    recorded[2].messageId = 40005;
    recorded[2].messageText = "The backup file could not be created.";
    recorded[3].outcome = OperationOutcome::Stopped;
    // Another unit with one station, and a failed scan with no serial and no found installation,
    // give the filters below units to tell apart.
    OperationRecord other = SampleRecord(OperationKind::Scan, "B0000002", start += 60'000);
    other.found->stations.resize(1);
    recorded.push_back(other);
    OperationRecord noUnit = SampleRecord(OperationKind::Scan, "", start += 60'000);
    noUnit.found.reset();
    noUnit.outcome = OperationOutcome::Failed;
    recorded.push_back(noUnit);

    SiteBook book(File(), clock);
    for (const OperationRecord& r : recorded) {
        const SiteBookWrite write = book.Record(r);
        ASSERT_TRUE(write.written) << write.notice;
        EXPECT_EQ(write.notice, "");
    }

    std::string error;
    const auto all = book.History({}, error);
    ASSERT_TRUE(all) << error;
    ASSERT_EQ(all->size(), recorded.size());
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        // History is newest first, so entry i matches the record made i places from the end.
        const OperationRecord& expected = recorded[recorded.size() - 1 - i];
        EXPECT_EQ((*all)[i].record, expected) << KindName(expected.kind) << " at " << expected.startMs;
    }
    EXPECT_EQ((*all)[0].unitSerial, "");  // known by its converter only
    EXPECT_EQ((*all)[1].unitSerial, "B0000002");

    // Seven of the eight kinds belong to A0000001, since the download is left out. From
    // recorded[5]'s start on, A0000001 has recorded[5] and recorded[6], so the start bound is
    // inclusive. The three scans are recorded[0], other and noUnit.
    const struct {
        HistoryFilter filter;
        std::size_t entries;
    } filters[] = {
        {{"A0000001", {}, {}}, 7},  // the download belongs to no installation
        {{"B0000002", {}, {}}, 1},
        {{"A0000001", recorded[5].startMs, {}}, 2},
        {{{}, {}, OperationKind::Scan}, 3},
        {{"A0000001", {}, OperationKind::Update}, 1},
        {{"nobody", {}, {}}, 0},
    };
    for (const auto& f : filters) {
        const auto entries = book.History(f.filter, error);
        ASSERT_TRUE(entries) << error;
        EXPECT_EQ(entries->size(), f.entries) << f.filter.unitSerial.value_or("-");
    }
}

// A state seen again is not kept again; the summary shows the last state with the versions
// verified updates put in, and whether the last backup's file is still as it was.
TEST_F(SiteBookTest, InstallationsShowCurrentVersionsAndTheLastBackup)
{
    // The backup's file is written first so that its SHA-256 matches the one recorded below.
    scratch_.Write("b.bin", "users and templates");
    SiteBook book(File(), clock);
    std::int64_t start = 1'780'000'000'000;
    ASSERT_TRUE(book.Record(SampleRecord(OperationKind::Scan, "A0000001", start)).written);
    ASSERT_TRUE(book.Record(SampleRecord(OperationKind::Scan, "A0000001", start += 1000)).written);
    // Two scans that find the same installation keep a single state row.
    EXPECT_EQ(Count("installation_state"), "1");
    OperationRecord backup = SampleRecord(OperationKind::Backup, "A0000001", start += 1000);
    backup.userDataFile->path = (scratch_ / "b.bin").string();
    backup.userDataFile->sha256 = Sha256Hex("users and templates");
    ASSERT_TRUE(book.Record(backup).written);
    OperationRecord failedBackup = SampleRecord(OperationKind::Backup, "A0000001", start += 1000);
    failedBackup.outcome = OperationOutcome::Failed;
    ASSERT_TRUE(book.Record(failedBackup).written);
    ASSERT_TRUE(book.Record(SampleRecord(OperationKind::Update, "A0000001", start += 1000)).written);
    // Neither backup nor update adds a state. The update's versions show in the summary, not as a
    // new state row.
    EXPECT_EQ(Count("installation_state"), "1");

    std::string error;
    auto list = book.Installations(error);
    ASSERT_TRUE(list) << error;
    ASSERT_EQ(list->size(), 1u);
    const InstallationSummary& a = list->front();
    EXPECT_EQ(a.unitSerial, "A0000001");
    EXPECT_EQ(a.unitType, 3u);
    // The last operation, the update, started four steps of 1000 ms after the first scan, at start
    // + 4000.
    EXPECT_EQ(a.lastSeenMs, start + 4000);
    ASSERT_EQ(a.current.stations.size(), 3u);
    EXPECT_EQ(a.current.stations[1].version, 3000500u);  // verified by the update
    EXPECT_EQ(a.current.stations[2].version, 3000419u);  // came back with another version
    ASSERT_TRUE(a.lastUpdate);
    EXPECT_EQ(a.lastUpdate->record.updates.size(), 2u);
    ASSERT_TRUE(a.lastBackup);  // the failed one is no backup
    EXPECT_EQ(a.lastBackup->file.path, backup.userDataFile->path);
    // fileIntact is worked out again on each Installations call. The file still matches its
    // recorded SHA-256 here, and after the rewrite below it does not.
    EXPECT_TRUE(a.lastBackup->fileIntact);

    scratch_.Write("b.bin", "changed since");
    list = book.Installations(error);
    ASSERT_TRUE(list) << error;
    EXPECT_FALSE(list->front().lastBackup->fileIntact);

    // A scan that finds another version is a new state.
    ASSERT_TRUE(book.Record(SampleRecord(OperationKind::Scan, "A0000001", start += 1000)).written);
    OperationRecord changed = SampleRecord(OperationKind::Scan, "A0000001", start += 1000);
    changed.found = test::SampleInstallation("A0000001", 3000500);
    ASSERT_TRUE(book.Record(changed).written);
    // The scan before changed found the unchanged state and added none, so only changed brings the
    // count to 2.
    EXPECT_EQ(Count("installation_state"), "2");
}

TEST_F(SiteBookTest, NewBookIsMigratedFromEmptyAndCreatedForItsOwnerOnly)
{
    // The folder is made first because the test writes the empty file itself.
    std::filesystem::create_directories(File().parent_path());
    std::ofstream(File()).close();  // an empty file is schema 0
    SiteBook book(File(), clock);
    ASSERT_TRUE(book.Record(SampleRecord(OperationKind::Scan, "A0000001", 1)).written);
    // Opening the empty file brings it to kSchemaVersion, in WAL mode, with its three indexes.
    EXPECT_EQ(QueryBook(File(), "PRAGMA user_version"), std::to_string(SiteBook::kSchemaVersion));
    EXPECT_EQ(QueryBook(File(), "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(QueryBook(File(),
                        "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name IN "
                        "('installation_by_unit_serial', 'operation_by_installation_time', 'operation_by_time')"),
              "3");

    // A book placed in a folder that does not exist yet is created without any group or other
    // permissions.
    SiteBook fresh(scratch_ / "new" / "sitebook.sqlite", clock);
    ASSERT_TRUE(fresh.Record(SampleRecord(OperationKind::Scan, "A0000001", 1)).written);
    const auto perms = std::filesystem::status(fresh.File()).permissions();
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
}

TEST_F(SiteBookTest, BookOfNewerSchemaIsRefusedUntouchedAndToldOnce)
{
    {
        SiteBook book(File(), clock);
        ASSERT_TRUE(book.Record(SampleRecord(OperationKind::Scan, "A0000001", 1)).written);
    }
    // The first book closed with its block, and user_version is now raised directly through
    // SQLite.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 7", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // The file's bytes are saved so the refusal can be shown to leave it untouched.
    const std::string before = ReadBytes(File());

    SiteBook book(File(), clock);
    const SiteBookWrite first = book.Record(SampleRecord(OperationKind::Scan, "A0000001", 2));
    EXPECT_FALSE(first.written);
    EXPECT_NE(first.notice.find("newer version"), std::string::npos) << first.notice;
    EXPECT_NE(first.notice.find("schema 7"), std::string::npos) << first.notice;
    // Only the first refused write carries the notice, and later writes fail silently.
    const SiteBookWrite second = book.Record(SampleRecord(OperationKind::Scan, "A0000001", 3));
    EXPECT_FALSE(second.written);
    EXPECT_EQ(second.notice, "");
    std::string error;
    // Reading is refused too, with the same newer-version reason in the error.
    EXPECT_FALSE(book.History({}, error));
    EXPECT_NE(error.find("newer version"), std::string::npos) << error;

    EXPECT_EQ(ReadBytes(File()), before);
    EXPECT_EQ(QueryBook(File(), "SELECT count(*) FROM operation"), "1");
}

TEST_F(SiteBookTest, DamagedBookIsKeptAsideAndANewOneBegun)
{
    std::filesystem::create_directories(File().parent_path());
    // 8192 bytes of 'x' do not form an SQLite file, so opening it as a book cannot succeed.
    const std::string garbage(8192, 'x');
    scratch_.Write("data/sitebook.sqlite", garbage);

    clock.AdvanceMs(5000);
    SiteBook book(File(), clock);
    const SiteBookWrite write = book.Record(SampleRecord(OperationKind::Scan, "A0000001", 1));
    EXPECT_TRUE(write.written);
    // SetAside reports where the damaged file was moved, and the write's notice names that same
    // path.
    const std::filesystem::path aside = book.SetAside();
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(aside.filename().string(), "sitebook.sqlite.damaged-20260528T202645Z");
    EXPECT_EQ(ReadBytes(aside), garbage);
    EXPECT_NE(write.notice.find(aside.string()), std::string::npos) << write.notice;
    EXPECT_EQ(Count("operation"), "1");
    // Only the write that set the file aside carries a notice.
    EXPECT_EQ(book.Record(SampleRecord(OperationKind::Scan, "A0000001", 2)).notice, "");
}

// Places no book can be written: the write fails, the user is told once, nothing throws.
TEST_F(SiteBookTest, UnwritablePlaceFailsQuietlyAfterOneNotice)
{
    // A regular file where a folder is needed, and a folder where the book file should be: neither
    // can be opened as a book.
    scratch_.Write("plain-file", "not a folder");
    (void)scratch_.Folder("folder-as-book");
    for (const std::filesystem::path& file :
         {scratch_ / "plain-file" / "sitebook.sqlite", scratch_ / "folder-as-book"}) {
        SiteBook book(file, clock);
        const SiteBookWrite first = book.Record(SampleRecord(OperationKind::Scan, "A0000001", 1));
        EXPECT_FALSE(first.written) << file;
        EXPECT_NE(first.notice.find("cannot be written"), std::string::npos) << first.notice;
        const SiteBookWrite second = book.Record(SampleRecord(OperationKind::Scan, "A0000001", 2));
        EXPECT_FALSE(second.written);
        EXPECT_EQ(second.notice, "");
    }
}

// Two programs writing at the same time: the busy time-out lets both through.
TEST_F(SiteBookTest, TwoProcessesWritingAtOnceBothArrive)
{
    // Each child writes 150 update records for its own unit. That should give 300 operations, two
    // installations and 600 station updates, at two per update record.
    constexpr int kEach = 150;
    std::vector<pid_t> children;
    for (int child = 0; child < 2; ++child) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // Each child opens its own book and reports by exit code, 0 only when every write
        // succeeded. _exit leaves without running atexit handlers or static destructors, which
        // belong to the parent's test run.
        if (pid == 0) {
            SiteBook book(File(), clock);
            int written = 0;
            for (int i = 0; i < kEach; ++i) {
                written +=
                    book.Record(SampleRecord(OperationKind::Update, child == 0 ? "A0000001" : "B0000002", i)).written
                        ? 1
                        : 0;
            }
            _exit(written == kEach ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // A child that lost a write exits with 1, and one that crashed shows as an abnormal exit.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(Count("operation"), std::to_string(2 * kEach));
    EXPECT_EQ(Count("installation"), "2");
    EXPECT_EQ(Count("station_update"), std::to_string(2 * 2 * kEach));
}

// Killed while writing, the book stays sound and every operation in it is whole. Real time:
// the writer is another process, killed once it has written some.
TEST_F(SiteBookTest, KillNineWhileRecordingLeavesWholeRecordsOnly)
{
    {
        SiteBook book(File(), clock);
        // A first record makes the file exist before the writer starts, so the polling below can
        // query it.
        ASSERT_TRUE(book.Record(SampleRecord(OperationKind::Scan, "A0000001", 0)).written);
    }
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        SiteBook book(File(), clock);
        for (std::int64_t i = 1;; ++i) {
            OperationRecord r = SampleRecord(OperationKind::Update, "A0000001", i);
            // Each write thus adds a state with its three stations as well as the operation, so
            // the state check below has rows to test.
            r.found = test::SampleInstallation("A0000001", static_cast<std::uint32_t>(i));  // a new state each time
            (void)book.Record(r);
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Waits until at least 30 operations are in the book, or 20 seconds at most, polling every 5
    // ms. A failed query counts as 0.
    while (std::stoi(QueryBook(File(), "SELECT count(*) FROM operation").value_or("0")) < 30 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);

    EXPECT_EQ(QueryBook(File(), "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(QueryBook(File(), "PRAGMA foreign_key_check"), std::nullopt);  // no rows: nothing dangles
    // Every update must have exactly two station updates and one package, and every state exactly
    // three stations, so a half-written operation would break these counts.
    EXPECT_EQ(QueryBook(File(),
                        "SELECT count(*) FROM operation o WHERE kind = 'update' AND "
                        "((SELECT count(*) FROM station_update u WHERE u.operation_id = o.id) <> 2 "
                        "OR (SELECT count(*) FROM package p WHERE p.operation_id = o.id) <> 1)"),
              "0");
    EXPECT_EQ(QueryBook(File(),
                        "SELECT count(*) FROM installation_state s WHERE "
                        "(SELECT count(*) FROM station t WHERE t.state_id = s.id) <> 3"),
              "0");
    // A new book can still write to the file after the kill.
    SiteBook after(File(), clock);
    EXPECT_TRUE(after.Record(SampleRecord(OperationKind::Scan, "A0000001", 1)).written);
}

// A book written by the program before the safety backups (schema 1) is brought up to date
// when it is opened, keeps what it held, and takes what a backup was taken before.
TEST_F(SiteBookTest, BookOfSchemaOneIsMigratedAndKeepsItsRecords)
{
    const OperationRecord before = SampleRecord(OperationKind::Backup, "A0000001", 1'780'000'000'000);
    {
        SiteBook book(File(), clock);
        ASSERT_TRUE(book.Record(before).written);
    }
    // Back to schema 1 as that program left it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "DROP INDEX user_data_file_by_sha256; ALTER TABLE user_data_file DROP COLUMN taken_before; "
                           "PRAGMA user_version = 1",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);

    SiteBook book(File(), clock);
    OperationRecord safety = SampleRecord(OperationKind::Backup, "A0000001", 1'780'000'060'000);
    safety.userDataFile->path = "/store/A0000001/x-before-restore.bin";
    // takenBefore needs the taken_before column dropped above, so this record can be written only
    // after the migration adds it back.
    safety.userDataFile->takenBefore = "restore";
    ASSERT_TRUE(book.Record(safety).written);
    // Recording into the old file raises it to kSchemaVersion, and both the old and the new record
    // then read back equal, newest first.
    EXPECT_EQ(QueryBook(File(), "PRAGMA user_version"), std::to_string(SiteBook::kSchemaVersion));
    std::string error;
    const auto all = book.History({}, error);
    ASSERT_TRUE(all) << error;
    ASSERT_EQ(all->size(), 2u);
    EXPECT_EQ((*all)[0].record, safety);
    EXPECT_EQ((*all)[1].record, before);
}

// Only verified backups are known, newest first, by unit, path or SHA-256.
TEST_F(SiteBookTest, KnownBackupsByUnitPathOrSha)
{
    SiteBook book(File(), clock);
    std::int64_t start = 1'780'000'000'000;
    // Records one backup per call, one second after the previous one, with a 64-character SHA-256
    // made of one repeated digit.
    const auto backup = [&](const char* unit, const char* path, char sha, OperationOutcome outcome) {
        OperationRecord r = SampleRecord(OperationKind::Backup, unit, start += 1000);
        r.userDataFile->path = path;
        r.userDataFile->sha256 = std::string(64, sha);
        r.outcome = outcome;
        ASSERT_TRUE(book.Record(r).written);
    };
    backup("A0000001", "/b/one.bin", '1', OperationOutcome::Verified);
    backup("A0000001", "/b/two.bin", '2', OperationOutcome::Verified);
    backup("A0000001", "/b/three.bin", '3', OperationOutcome::Failed);
    backup("B0000002", "/b/one.bin", '4', OperationOutcome::Verified);  // the same name, written again
    OperationRecord restore = SampleRecord(OperationKind::Restore, "A0000001", start += 1000);
    restore.userDataFile->path = "/b/two.bin";
    // A restore naming /b/two.bin is not a backup and must not be found.
    ASSERT_TRUE(book.Record(restore).written);

    // Only verified backups count, so A0000001 has two, the failed /b/three.bin is never found,
    // and /b/one.bin written by two units comes newest (B0000002) first. When several criteria are
    // given, all must match. B0000002's /b/one.bin carries a SHA-256 of 4s, so it does not match a
    // SHA-256 of 1s.
    const struct {
        BackupLookup lookup;
        std::vector<std::string> paths;
        std::string firstUnit;
    } cases[] = {
        {{"A0000001", {}, {}}, {"/b/two.bin", "/b/one.bin"}, "A0000001"},
        {{{}, "/b/one.bin", {}}, {"/b/one.bin", "/b/one.bin"}, "B0000002"},
        {{{}, "/b/three.bin", {}}, {}, ""},
        {{{}, {}, std::string(64, '2')}, {"/b/two.bin"}, "A0000001"},
        {{"B0000002", "/b/one.bin", std::string(64, '1')}, {}, ""},
    };
    for (const auto& c : cases) {
        const std::vector<KnownBackup> known = book.KnownBackups(c.lookup);
        std::vector<std::string> paths;
        for (const KnownBackup& k : known) {
            paths.push_back(k.file.path);
        }
        EXPECT_EQ(paths, c.paths) << c.lookup.unitSerial.value_or("-") << " " << c.lookup.path.value_or("-");
        if (!known.empty()) {
            EXPECT_EQ(known.front().unitSerial, c.firstUnit);
        }
    }
    SiteBook absent(scratch_ / "none.sqlite", clock);
    // A lookup in a book that does not exist finds nothing and does not create the file.
    EXPECT_TRUE(absent.KnownBackups({"A0000001", {}, {}}).empty());
    EXPECT_FALSE(std::filesystem::exists(scratch_ / "none.sqlite"));
}

TEST(SafetyBackupStoreTest, PlaceNamesAndOrder)
{
    // The folder comes from QUORFW_BACKUPS first. Otherwise it is a Backups folder beside the
    // QUORFW_SITEBOOK file, and otherwise quor/Backups under XDG_DATA_HOME.
    EXPECT_EQ(BackupStoreFolder(EnvOf({{"QUORFW_BACKUPS", "/s"}, {"QUORFW_SITEBOOK", "/b/book.sqlite"}})), "/s");
    EXPECT_EQ(BackupStoreFolder(EnvOf({{"QUORFW_SITEBOOK", "/b/book.sqlite"}, {"HOME", "/h"}})), "/b/Backups");
    EXPECT_EQ(BackupStoreFolder(EnvOf({{"XDG_DATA_HOME", "/data"}})), "/data/quor/Backups");
    // A serial number never leaves the store.
    EXPECT_EQ(UnitBackupFolder("/s", "../../etc"), "/s/______etc");
    // In the check before, each of the six characters of "../../" became an underscore. An empty
    // serial gets the folder unknown.
    EXPECT_EQ(UnitBackupFolder("/s", ""), "/s/unknown");

    test::ScratchFolder scratch;
    const auto at =
        std::chrono::sys_days{std::chrono::year{2026} / 12 / 13} + std::chrono::hours{17} + std::chrono::minutes{5};
    std::vector<std::filesystem::path> made;
    for (const auto& [when, what] : {std::pair{at, "update"}, std::pair{at, "update"}, std::pair{at, "update"},
                                     std::pair{at - std::chrono::hours{24}, "restore"}}) {
        made.push_back(NewSafetyBackupFile(scratch.Path(), "A1", when, what));
        std::filesystem::create_directories(made.back().parent_path());
        std::ofstream(made.back()) << "b";
    }
    EXPECT_EQ(made[0], scratch.Path() / "A1" / "20261213T170500Z-before-update.bin");
    // A second file for the same time and kind gets "-2" before .bin, so it does not reuse the
    // first file's name.
    EXPECT_EQ(made[1], scratch.Path() / "A1" / "20261213T170500Z-before-update-2.bin");
    EXPECT_EQ(made[3], scratch.Path() / "A1" / "20261212T170500Z-before-restore.bin");
    std::ofstream(scratch.Path() / "A1" / "notes.txt") << "not a backup";
    // Files come newest first, and among files of the same time the highest suffix comes first.
    // notes.txt is left out as not a safety backup.
    EXPECT_EQ(StoredSafetyBackups(scratch.Path(), "A1"),
              (std::vector<std::filesystem::path>{made[2], made[1], made[0], made[3]}));
}

TEST(SiteBookLocationTest, VariableElseDataFolder)
{
    // QUORFW_SITEBOOK wins over everything, then XDG_DATA_HOME, then HOME with .local/share under
    // it.
    EXPECT_EQ(SiteBookFile(EnvOf({{"QUORFW_SITEBOOK", "/tmp/x.sqlite"}, {"HOME", "/home/t"}})), "/tmp/x.sqlite");
    EXPECT_EQ(SiteBookFile(EnvOf({{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/t"}})), "/data/quor/sitebook.sqlite");
    EXPECT_EQ(SiteBookFile(EnvOf({{"HOME", "/home/t"}})), "/home/t/.local/share/quor/sitebook.sqlite");
}

}  // namespace
}  // namespace quorfw
