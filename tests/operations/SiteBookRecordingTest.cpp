/*
 * Checks what the site book records for each kind of operation run against the simulated
 * installation. The fixture opens a fresh book in a scratch folder and attaches it to the model,
 * so every started operation writes into it. Each test runs operations through `Run`, then reads
 * the entries back with `History`, which lists them newest first. Some tests also query
 * `Installations` for the per-installation summary. The last test swaps in books that cannot be
 * opened normally, to show that scans still succeed.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "base/Sha256.h"
#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "model/WiegandForm.h"
#include "model/WiegandSettings.h"
#include "operations/BackupOperation.h"
#include "operations/DeviceFirmwareOperation.h"
#include "operations/ExportOperation.h"
#include "operations/RestoreOperation.h"
#include "operations/WiegandOperation.h"
#include "sitebook/SiteBook.h"
#include "tests/support/SimulatedInstallationFixture.h"

namespace quorfw::test {
namespace {

// The serial that the default simulated installation's unit reports; entries are expected to be
// filed under it.
constexpr const char* kUnitSerial = "10030100001234";

class SiteBookRecordingTest : public SimulatedInstallationTest {
protected:
    // The base `SetUp` runs first because it creates the clock and model that the book and the
    // attachment use; `files_` is a member, so it already exists here.
    void SetUp() override
    {
        SimulatedInstallationTest::SetUp();
        // The book shares the simulated clock, so its start and end times are virtual time, as the
        // operations' are.
        book = std::make_shared<SiteBook>(files_ / "sitebook.sqlite", clock);
        model->siteBook = book;
    }

    // Starts and waits for one operation; a start that is refused fails the expectation but still
    // waits, and the success flag of the last finished operation is returned.
    bool Run(MainModel::StartResult started)
    {
        EXPECT_EQ(started, MainModel::StartResult::Started);
        model->WaitForOperation();
        return model->lastOperationSucceeded;
    }

    // A failed read is reported with the book's error text and yields an empty list, so the
    // callers' size checks fail instead of dereferencing nothing.
    std::vector<HistoryEntry> History()
    {
        std::string error;
        auto entries = book->History({}, error);
        EXPECT_TRUE(entries) << error;
        return entries ? *entries : std::vector<HistoryEntry>{};
    }

    std::string File(const std::string& name) const { return (files_ / name).string(); }

    ScratchFolder files_;
    std::shared_ptr<SiteBook> book;
};

// Each operation on the default installation leaves its record, in the order they ran.
TEST_F(SiteBookRecordingTest, EachOperationRecordsWhatItDid)
{
    AddPackage("all.qup", InstallationManifest(PackageVersions{}));
    ASSERT_TRUE(Scan());
    ASSERT_TRUE(Update());
    ASSERT_TRUE(Run(StartBackup(*model, host, File("unit.bin"))));
    const UserDataOutcome backedUp = model->userDataOutcome;
    ASSERT_TRUE(Run(StartExport(*model, host, File("log.csv"))));
    ASSERT_TRUE(Run(StartRestore(*model, host, File("unit.bin"))));
    ASSERT_FALSE(Run(StartRestore(*model, host, File("missing.bin"))));

    const std::vector<HistoryEntry> history = History();
    const struct {
        OperationKind kind;
        OperationOutcome outcome;
    } expected[] = {
        {OperationKind::Scan, OperationOutcome::Verified},    {OperationKind::Update, OperationOutcome::Verified},
        {OperationKind::Backup, OperationOutcome::Verified},  {OperationKind::Export, OperationOutcome::Verified},
        {OperationKind::Restore, OperationOutcome::Verified}, {OperationKind::Restore, OperationOutcome::Failed},
    };
    ASSERT_EQ(history.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        // History lists newest first while `expected` is oldest first, so entry i is read from the
        // back: with six entries, i = 0 reads index 5, the scan.
        const HistoryEntry& entry = history[history.size() - 1 - i];
        const OperationRecord& r = entry.record;
        EXPECT_EQ(r.kind, expected[i].kind) << i;
        EXPECT_EQ(r.outcome, expected[i].outcome) << KindName(r.kind);
        EXPECT_EQ(entry.unitSerial, kUnitSerial) << KindName(r.kind);
        EXPECT_EQ(r.converterId, "sim");
        EXPECT_EQ(r.technician, "tech");
        EXPECT_LE(r.startMs, r.endMs);
        // Every record, including the failed restore, carries the installation as found, headed by
        // the unit.
        ASSERT_TRUE(r.found);
        EXPECT_EQ(r.found->stations.front().serial, kUnitSerial);
    }
    // Oldest of the six entries, so index 5; the update is 4, the backup 3, the export 2, the
    // restore 1 and the failed restore 0.
    const OperationRecord& scan = history[5].record;
    ASSERT_EQ(scan.found->stations.size(), 4u);  // the unit and its three modules
    EXPECT_EQ(scan.found->stations[1].serial, "20050100005678");
    EXPECT_EQ(scan.found->stations[1].version, 6040901u);

    const OperationRecord& update = history[4].record;
    ASSERT_TRUE(update.package);
    EXPECT_EQ(update.package->fileName, "all.qup");
    EXPECT_EQ(update.package->title, "Test package title");
    EXPECT_EQ(update.package->sha256, FileSha256Hex(model->packageFolder + "all.qup"));
    ASSERT_EQ(update.updates.size(), 4u);
    for (const StationUpdate& u : update.updates) {
        EXPECT_EQ(u.outcome, StationOutcome::Verified) << u.serial;
        // The default package changes the version of all four stations, so before and after differ
        // for each.
        EXPECT_NE(u.versionBefore, u.versionAfter) << u.serial;
        EXPECT_GT(u.transferMs, 0u) << u.serial;
    }
    // The unit keeps the type the scan found, also after a keypad was programmed.
    EXPECT_EQ(update.updates.front().type, scan.found->stations.front().type);
    EXPECT_EQ(update.found->stations.front().type, scan.found->stations.front().type);

    // The backup record describes the written file: its path, hash and size as on disk now, and
    // the format and counts the operation reported.
    const UserDataFileRecord& backup = *history[3].record.userDataFile;
    EXPECT_EQ(backup.path, File("unit.bin"));
    EXPECT_EQ(backup.sha256, FileSha256Hex(File("unit.bin")));
    EXPECT_EQ(backup.sizeBytes, std::filesystem::file_size(File("unit.bin")));
    EXPECT_EQ(backup.format, backedUp.format);
    EXPECT_EQ(backup.users, backedUp.users);
    EXPECT_GT(backup.users, 0u);
    EXPECT_EQ(backup.templates, backedUp.templates);
    EXPECT_GT(history[2].record.userDataFile->records, 0u);
    // The successful restore's first counter equals the number of users the backup held, since it
    // read back that same file.
    EXPECT_EQ(history[1].record.userDataFile->restoreCounters[0], backedUp.users);
    EXPECT_EQ(history[0].record.userDataFile->sha256, "");  // no file to read

    // The update's verified versions are what the installation runs now.
    std::string error;
    const auto installations = book->Installations(error);
    ASSERT_TRUE(installations) << error;
    ASSERT_EQ(installations->size(), 1u);
    // Row 1 of the installation's current state is compared with the second station update, the
    // first module after the unit.
    EXPECT_EQ(installations->front().current.stations[1].version, update.updates[1].versionAfter);
    ASSERT_TRUE(installations->front().lastBackup);
    // The restore only read the backup file, so it still matches what the book recorded for it.
    EXPECT_TRUE(installations->front().lastBackup->fileIntact);
}

TEST_F(SiteBookRecordingTest, StoppedFailedAndUnitlessRunsSaySo)
{
    // Stopped by the user: the session closed while the restore wrote.
    ASSERT_TRUE(Run(StartBackup(*model, host, File("unit.bin"))));
    // A host that asks the model to stop once progress reaches 51 percent, partway through the
    // restore's writing.
    struct StoppingHost : RecordingHost {
        MainModel* model = nullptr;
        void SetProgress(std::uint32_t percent) override
        {
            RecordingHost::SetProgress(percent);
            if (percent == 51) {
                model->RequestStop();
            }
        }
    } stopping;
    stopping.model = model.get();
    // The stopped restore does not succeed, and the book records it as Stopped, not Failed.
    EXPECT_FALSE(Run(StartRestore(*model, stopping, File("unit.bin"))));

    // Nothing on the bus: kept under the converter, with what the log last said.
    InstallationConfig silent = InstallationConfig::Default();
    silent.modules.clear();
    silent.unit.address = 0;
    // With no modules and the unit cleared, the scan finds no unit to file the record under.
    Serve(silent);
    EXPECT_FALSE(Scan());

    const std::vector<HistoryEntry> history = History();
    // Three entries, newest first: the unitless scan, the stopped restore, the backup.
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[1].record.outcome, OperationOutcome::Stopped);
    const OperationRecord& unitless = history[0].record;
    EXPECT_EQ(unitless.outcome, OperationOutcome::Failed);
    EXPECT_EQ(history[0].unitSerial, "");
    EXPECT_FALSE(unitless.found);
    EXPECT_NE(unitless.messageId, 0u);
    EXPECT_FALSE(unitless.messageText.empty());
    std::string error;
    const auto installations = book->Installations(error);
    ASSERT_TRUE(installations) << error;
    // Two installations: the one with the unit, and one kept under the converter with an empty
    // serial, which the test expects first.
    ASSERT_EQ(installations->size(), 2u);
    EXPECT_EQ(installations->front().converterId, "sim");
    EXPECT_EQ(installations->front().unitSerial, "");
}

// A scan that finds the installation but nothing to offer it fails, and its record says why
// in the words of the log's last entry, with an empty folder as with packages that do not fit
// (not "the bus scan found the installation", which the log said last before).
TEST_F(SiteBookRecordingTest, AScanWithoutAFittingPackageRecordsWhy)
{
    // Saved before the scans so the expected message can be formatted with the same folder.
    const std::string folder = model->packageFolder;
    // First scan: no package in the folder at all.
    EXPECT_FALSE(Scan());
    // Second scan: a package whose title and article list do not match this installation.
    AddPackage("other.qup", InstallationManifest(PackageVersions{}, "Other", "999999"));
    EXPECT_FALSE(Scan());

    const std::vector<HistoryEntry> history = History();
    ASSERT_EQ(history.size(), 2u);
    for (const HistoryEntry& entry : history) {
        const OperationRecord& scan = entry.record;
        EXPECT_EQ(scan.kind, OperationKind::Scan);
        EXPECT_EQ(scan.outcome, OperationOutcome::Failed);
        EXPECT_EQ(entry.unitSerial, kUnitSerial);  // the installation was found
        EXPECT_EQ(scan.messageId, kTextNoPackageFits) << scan.messageText;
        // The log's line, without its line break.
        EXPECT_EQ(scan.messageText + "\n", FormatUiString(kTextNoPackageFits, folder));
    }
    // The status line shown last names the package folder.
    EXPECT_NE(host.statusTexts.back().find(folder), std::string::npos);
}

TEST_F(SiteBookRecordingTest, WiegandWriteRecordsBeforeAfterAndAcknowledgement)
{
    // A unit-only installation built field by field; the raw information and extra block bytes are
    // what the scan reads back as the unit's settings.
    InstallationConfig c;
    c.unit.address = 0x21000009;
    c.unit.hardwareCode = 0x30000041;
    c.unit.version = 2060003;
    c.unit.serial = "10090100004321";
    c.unit.information.assign(94, 0);
    c.unit.information[0] = 0x02;
    c.unit.information[82] = 8;
    c.unit.information[83] = 16;
    c.unit.information[85] = 11;  // kind code of a Wiegand unit
    c.unit.information[90] = 123;
    c.unit.extraBlock.assign(64, 0);
    // The extra block starts with one scanner's serial, and byte 14 holds its facility code; the
    // record's "before" shows them as "93245500001111:17".
    std::memcpy(c.unit.extraBlock.data(), "93245500001111", 14);
    c.unit.extraBlock[14] = 17;
    Serve(c);
    (void)Scan();

    // The form starts from the settings that the scan read from the displayed unit, then takes
    // three edits.
    WiegandForm form(WiegandSettingsFromUnit(model->displayed));
    form.edits.facilityCodeLength = "10";
    form.edits.scannerSerial[1] = "93245500002222";
    form.edits.scannerFacilityCode[1] = "256";
    // No value back means the edits were accepted.
    ASSERT_EQ(form.Accept(), std::nullopt);
    installation->Commands().StartUnitAnnouncements(InstallationMs() * 1000);
    ASSERT_TRUE(Run(StartWiegand(*model, host, form.Settings())));

    const std::vector<HistoryEntry> history = History();
    // The scan and then the Wiegand write, newest first.
    ASSERT_EQ(history.size(), 2u);
    const OperationRecord& write = history[0].record;
    EXPECT_EQ(write.kind, OperationKind::Wiegand);
    EXPECT_EQ(history[0].unitSerial, "10090100004321");
    ASSERT_TRUE(write.wiegand);
    EXPECT_TRUE(write.wiegand->acknowledged);
    EXPECT_EQ(write.wiegand->before.facilityCodeLength, 8u);
    EXPECT_EQ(write.wiegand->after.facilityCodeLength, 10u);
    EXPECT_EQ(write.wiegand->before.scanners, std::vector<std::string>{"93245500001111:17"});
    // The existing scanner is kept and the edited second slot is added, each written as
    // serial:facility code.
    EXPECT_EQ(write.wiegand->after.scanners, (std::vector<std::string>{"93245500001111:17", "93245500002222:256"}));
}

TEST_F(SiteBookRecordingTest, DeviceFirmwareRecordsPackageAndVersions)
{
    InstallationConfig c = InstallationConfig::Default();
    // Only one module is served, so the single station the package fits is that module.
    c.modules.resize(1);
    c.modules[0].address = 0x70123456;
    c.modules[0].version = 6040901;
    c.modules[0].serial = "93245500001234";
    Serve(c);
    AddPackage("device.qup",
               "format = 7\nkey = 0x5D2E8A10\nheader = long\ntitle = Device\nname = Device name\n"
               "articles = 100301 932455\n[type 5]\nversion = 6.5.0.0\n"
               "data = generate module size=12K seed=55\n[section 5]\ndata = generate settings seed=56\n");
    ASSERT_TRUE(Scan());
    // The only package in the folder, loaded by the scan.
    ASSERT_TRUE(Run(StartDeviceFirmware(*model, host, model->packages.at(0))));

    const std::vector<HistoryEntry> history = History();
    ASSERT_EQ(history.size(), 2u);
    const OperationRecord& programmed = history[0].record;
    EXPECT_EQ(programmed.kind, OperationKind::DeviceFirmware);
    EXPECT_EQ(programmed.outcome, OperationOutcome::Verified);
    ASSERT_TRUE(programmed.package);
    EXPECT_EQ(programmed.package->fileName, "device.qup");
    // The record names the module's serial, the version it ran before, and the version text from
    // the package's type section.
    EXPECT_EQ(programmed.deviceFirmware, (DeviceFirmwareChange{"93245500001234", 6040901, "6.5.0.0"}));
}

// A book that cannot be written or is damaged: the scans run as before, the user hears of
// it once, and a damaged file is kept.
TEST_F(SiteBookRecordingTest, BookTroubleNeverStopsAnOperation)
{
    AddPackage("all.qup", InstallationManifest(PackageVersions{}));
    // A plain file in place of a folder makes the path below it impossible to create.
    files_.Write("plain-file", "x");
    // 4096 bytes of text cannot be opened as a database.
    files_.Write("damaged.sqlite", std::string(4096, 'z'));
    const struct {
        std::filesystem::path file;
        const char* notice;
    } cases[] = {
        {files_ / "plain-file" / "sitebook.sqlite", "cannot be written"},
        {files_ / "damaged.sqlite", "was damaged"},
    };
    for (const auto& c : cases) {
        auto trouble = std::make_shared<SiteBook>(c.file, clock);
        model->siteBook = trouble;
        // A fresh host per case, so notices are counted for that book only.
        host = RecordingHost{};
        EXPECT_TRUE(Scan()) << c.file;
        EXPECT_TRUE(Scan()) << c.file;
        const auto notices = std::count_if(host.statusTexts.begin(), host.statusTexts.end(),
                                           [&](const std::string& t) { return t.find(c.notice) != std::string::npos; });
        // Two scans against the same faulty book show the notice once, not once per scan.
        EXPECT_EQ(notices, 1) << c.file;
    }
    // A file exists at the damaged path again, the new book created in its place.
    EXPECT_EQ(FileSha256Hex(files_ / "damaged.sqlite").has_value(), true);  // a new book in its place
    bool kept = false;
    for (const auto& entry : std::filesystem::directory_iterator(files_.Path())) {
        // The damaged file is kept under a name with the ".damaged-" suffix and its original
        // 4096-byte size.
        kept = kept ||
               (entry.path().filename().string().starts_with("damaged.sqlite.damaged-") && entry.file_size() == 4096);
    }
    EXPECT_TRUE(kept);
}

}  // namespace
}  // namespace quorfw::test
