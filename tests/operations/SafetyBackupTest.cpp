/*
 * Tests the safety backup that an update or a restore takes before writing to a simulated
 * installation, using a real site book and a backup store in a scratch folder. The fixture wires
 * the site book into the model and turns the safety backup on. Its helpers run a scan and update,
 * a plain backup or a restore, and return whether the operation succeeded. The checks look at the
 * files in the store, the bus requests the installation logged, the questions and messages the
 * recording host saw, and what the site book recorded.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/LocalDateTime.h"
#include "base/Sha256.h"
#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "bus/BusCommandCodes.h"
#include "operations/BackupOperation.h"
#include "operations/OperationContext.h"
#include "operations/RestoreOperation.h"
#include "sitebook/SafetyBackupStore.h"
#include "sitebook/SiteBook.h"
#include "tests/support/SimulatedInstallationFixture.h"

namespace quorfw::test {
namespace {

// The backup an update or a restore takes before it writes, on the simulated installation
// with a real site book and a store in a scratch folder.
class SafetyBackupTest : public SimulatedInstallationTest {
protected:
    void SetUp() override
    {
        SimulatedInstallationTest::SetUp();
        // The model and the test share one site book, so the test can query what the operations
        // record.
        book = std::make_shared<SiteBook>(files_ / "sitebook.sqlite", clock);
        model->siteBook = book;
        model->safetyBackup.enabled = true;
        model->safetyBackup.store = Store();
    }

    [[nodiscard]] std::filesystem::path Store() const { return files_ / "Backups"; }
    [[nodiscard]] std::string File(const std::string& name) const { return (files_ / name).string(); }
    [[nodiscard]] std::string UnitSerial() const { return installation->Config().unit.serial; }
    [[nodiscard]] std::vector<std::filesystem::path> Stored() const
    {
        // Lists the unit's safety backups in the store; the retention test reads this list as
        // newest first.
        return StoredSafetyBackups(Store(), UnitSerial());
    }

    [[nodiscard]] static std::string Bytes(const std::filesystem::path& path)
    {
        // A path that cannot be opened gives an empty string, since the stream yields no
        // characters.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    bool ScanAndUpdate()
    {
        // A manifest built from default versions offers an update on every station, so the update
        // has work to do.
        AddPackage("all.qup", InstallationManifest(PackageVersions{}));
        EXPECT_TRUE(Scan());
        // Host and bus log are reset after the scan, so steps, messages and requests checked later
        // belong to the update alone.
        host = RecordingHost{};
        installation->ClearLogs();
        return Update();
    }

    bool RunUserData(MainModel::StartResult started)
    {
        // EXPECT rather than ASSERT, because an ASSERT cannot be used in a function that returns
        // bool.
        EXPECT_EQ(started, MainModel::StartResult::Started);
        model->WaitForOperation();
        return model->lastOperationSucceeded;
    }

    bool Backup(const std::string& path)
    {
        // Unlike Restore, this does not clear the bus log, so requests from earlier operations
        // stay visible afterwards.
        host = RecordingHost{};
        return RunUserData(StartBackup(*model, host, path));
    }

    bool Restore(const std::string& path)
    {
        host = RecordingHost{};
        installation->ClearLogs();
        return RunUserData(StartRestore(*model, host, path));
    }

    [[nodiscard]] bool AnythingWritten() const
    {
        // A transfer start, a block write or a template write counts as programming; callers clear
        // the log first so only the operation under test is seen.
        return !RequestsWith(kCmdTransferStart).empty() || !RequestsWith(kCmdDataBlockWrite).empty() ||
               !RequestsWith(kCmdTemplateWrite).empty();
    }

    std::shared_ptr<SiteBook> book;
    ScratchFolder files_;
};

// Yes to the update's own question; `goOn` to going on without the safety backup.
struct AnsweringHost : RecordingHost {
    bool goOn = false;
    bool Confirm(std::uint32_t id, const std::string& text) override
    {
        // The update's own question gets true and kTextSafetyBackupGoOn gets goOn; the answer is
        // set before delegating, so the recording host returns it and still records the question.
        confirmAnswer = id != kTextSafetyBackupGoOn || goOn;
        return RecordingHost::Confirm(id, text);
    }
};

TEST_F(SafetyBackupTest, UpdateBacksUpFirstIntoTheStoreAndTheFileHoldsWhatTheUnitHolds)
{
    // Read before the update so that the outcome and the site book entry can be checked against
    // it; a count of zero would make those checks meaningless.
    const std::size_t users = installation->Commands().Store().users.size();
    ASSERT_GT(users, 0u);
    ASSERT_TRUE(ScanAndUpdate());

    const std::vector<std::filesystem::path> stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    // The name ends in a UTC stamp followed by the reason the backup was taken.
    EXPECT_TRUE(stored[0].filename().string().ends_with("Z-before-update.bin")) << stored[0];
    struct stat info {};
    ASSERT_EQ(::stat(stored[0].c_str(), &info), 0);
    // Only the owner may read or write the backup file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(model->safetyBackupOutcome.state, SafetyBackupOutcome::State::Taken);
    EXPECT_EQ(model->safetyBackupOutcome.users, users);

    // Every user-data read came before the first transfer; the backup is step 1 of the run.
    const auto requests = installation->Requests();
    std::size_t lastRead = 0;
    // firstTransfer starts at requests.size(), so if there is no transfer at all, every read
    // counts as coming before it.
    std::size_t firstTransfer = requests.size();
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const std::uint8_t command = requests[i].message.Command();
        if (command == kCmdDataBlockRead || command == kCmdTemplateRead) {
            lastRead = i;
        }
        if (command == kCmdTransferStart && firstTransfer == requests.size()) {
            firstTransfer = i;
        }
    }
    EXPECT_LT(lastRead, firstTransfer);
    ASSERT_FALSE(host.steps.empty());
    // The backup is counted as step 1 of the run's total.
    EXPECT_EQ(host.steps.front().first, 1);
    // Unit 1 step, three modules 2 each, and the backup.
    EXPECT_EQ(host.steps.front().second, 8);
    // 1 + 3 × 2 + 1 = 8, and the last report has all 8 steps done.
    EXPECT_EQ(host.steps.back(), std::make_pair(8, 8));

    // The unit still holds what the file holds: a backup taken now gives the same bytes.
    ASSERT_TRUE(Backup(File("after.bin")));
    // Equal bytes also require that the update left the user data as it was.
    EXPECT_EQ(Bytes(stored[0]), Bytes(File("after.bin")));

    // The site book knows it, with what it was taken before.
    const std::vector<KnownBackup> known = book->KnownBackups({UnitSerial(), stored[0].string(), {}});
    ASSERT_EQ(known.size(), 1u);
    EXPECT_EQ(known[0].file.takenBefore, "update");
    // value_or gives a text that no hash equals, so a file that cannot be hashed fails the check
    // instead of reading an empty optional.
    EXPECT_EQ(known[0].file.sha256, FileSha256Hex(stored[0]).value_or("?"));
    EXPECT_EQ(known[0].file.users, users);
}

TEST_F(SafetyBackupTest, TheEstimateCountsTheBackup)
{
    AddPackage("all.qup", InstallationManifest(PackageVersions{}));
    ASSERT_TRUE(Scan());
    ASSERT_TRUE(model->updateEstimate);
    // A copy is kept because the second scan replaces the model's estimate.
    const UpdateEstimate with = *model->updateEstimate;
    model->safetyBackup.enabled = false;
    ASSERT_TRUE(Scan());
    ASSERT_TRUE(model->updateEstimate);
    EXPECT_GT(with.safetyBackupSeconds, 0.0);
    EXPECT_EQ(model->updateEstimate->safetyBackupSeconds, 0.0);
    // The backup's seconds are added to the update's total; the 1e-6 tolerance allows for rounding
    // in the sum.
    EXPECT_NEAR(with.updateSeconds, model->updateEstimate->updateSeconds + with.safetyBackupSeconds, 1e-6);
}

// A store read the unit refuses: nothing is programmed and the user is told why; the window
// asks whether to go on without it, and only a yes programs.
TEST_F(SafetyBackupTest, AFailingBackupWritesNothingUnlessTheUserGoesOnWithoutIt)
{
    // ask chooses the window's question over a message, answer is the window's reply to going on,
    // and programs is the result expected from both.
    const struct {
        const char* name;
        bool ask;
        bool answer;
        bool programs;
    } cases[] = {
        {"command line: told, ends", false, false, false},
        {"window: no", true, false, false},
        {"window: yes", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case serves a default installation again before setting the refusal and the
        // question mode.
        Serve(InstallationConfig::Default());
        installation->Commands().Store().blockAnswerCodes[1] = kAnsRefused;
        model->safetyBackup.askOnFailure = c.ask;
        AddPackage("all.qup", InstallationManifest(PackageVersions{}));
        ASSERT_TRUE(Scan());
        AnsweringHost asked;
        asked.goOn = c.answer;
        installation->ClearLogs();
        ASSERT_EQ(StartUpdate(*model, asked), MainModel::StartResult::Started);
        model->WaitForOperation();
        EXPECT_EQ(model->lastOperationSucceeded, c.programs);

        EXPECT_EQ(AnythingWritten(), c.programs);
        // The backup never completes, so the store stays empty whichever way the user answered.
        EXPECT_TRUE(Stored().empty());
        const SafetyBackupOutcome& outcome = model->safetyBackupOutcome;
        EXPECT_EQ(outcome.state,
                  c.programs ? SafetyBackupOutcome::State::WentOnWithout : SafetyBackupOutcome::State::Failed);
        EXPECT_EQ(outcome.failure, LoadUiString(kTextBackupFailed));
        const std::string told = FormatUiString(kTextSafetyBackupFailed, outcome.failure);
        if (c.ask) {
            ASSERT_EQ(asked.confirmations, (std::vector<std::uint32_t>{kTextUpdateConfirm, kTextSafetyBackupGoOn}));
            // rfind at position 0 tests that the question begins with the failure text.
            EXPECT_EQ(asked.confirmTexts[1].rfind(told, 0), 0u) << asked.confirmTexts[1];
        } else {
            // Without a window the failure arrives as a message, and the update's own question is
            // the only one asked.
            EXPECT_EQ(asked.messages, std::vector<std::uint32_t>{kTextSafetyBackupFailed});
            EXPECT_EQ(asked.confirmations, std::vector<std::uint32_t>{kTextUpdateConfirm});
        }
    }
}

TEST_F(SafetyBackupTest, TurnedOffTheUpdateWritesWithoutABackup)
{
    model->safetyBackup.enabled = false;
    ASSERT_TRUE(ScanAndUpdate());
    EXPECT_TRUE(Stored().empty());
    // No template reads means the user data was not read at all.
    EXPECT_TRUE(RequestsWith(kCmdTemplateRead).empty());
    EXPECT_EQ(model->safetyBackupOutcome.state, SafetyBackupOutcome::State::NotTaken);
    // One step fewer than with the backup: 7 instead of 8.
    EXPECT_EQ(host.steps.front().second, 7);
}

// The newest 20 stay, and the backup the site book names as the unit's last good one stays
// however old it is.
TEST_F(SafetyBackupTest, RetentionKeepsTheNewestAndTheLastGoodOne)
{
    const std::filesystem::path folder = UnitBackupFolder(Store(), UnitSerial());
    std::filesystem::create_directories(folder);
    std::vector<std::filesystem::path> old;
    // 21 old files, one per day; the names sort in time order, with day 1 the oldest.
    for (int day = 1; day <= 21; ++day) {
        char name[64];
        std::snprintf(name, sizeof name, "202601%02dT080000Z-before-update.bin", day);
        old.push_back(folder / name);
        // Each file holds "old backup <day>", so old[0] holds "old backup 1", whose hash the
        // record below gives.
        std::ofstream(old.back()) << "old backup " << day;
    }
    // Turned off so the plain backup adds nothing to the store before the restore.
    model->safetyBackup.enabled = false;
    ASSERT_TRUE(Backup(File("plain.bin")));
    model->safetyBackup.enabled = true;
    // The oldest file is the unit's last good backup: the newest verified one the book
    // knows, its file as it was written.
    OperationRecord lastGood;
    // One second after the clock's wall time, so this record is the newest the book knows.
    lastGood.startMs = WallMsOf(clock) + 1000;
    lastGood.kind = OperationKind::Backup;
    lastGood.outcome = OperationOutcome::Verified;
    lastGood.found = InstallationState{{StationState{kUnitStationSlot, kUnitAddress, 0, UnitSerial()}}};
    lastGood.userDataFile = UserDataFileRecord{old[0].string(), Sha256Hex("old backup 1")};
    ASSERT_TRUE(book->Record(lastGood).written);

    // The restore takes a safety backup, making 22 files; retention keeps the 20 newest plus the
    // last good one.
    ASSERT_TRUE(Restore(File("plain.bin")));

    const std::vector<std::filesystem::path> stored = Stored();
    ASSERT_EQ(stored.size(), 21u);
    EXPECT_TRUE(stored[0].filename().string().ends_with("-before-restore.bin"));
    // The new one and the 19 newest old ones, then the last good one; only old[1] went.
    std::vector<std::filesystem::path> expected(old.rbegin(), old.rend() - 2);
    expected.insert(expected.begin(), stored[0]);
    expected.push_back(old[0]);
    EXPECT_EQ(stored, expected);
    EXPECT_FALSE(std::filesystem::exists(old[1]));
}

TEST_F(SafetyBackupTest, RestoreBacksUpBeforeItWritesAndNotWhenRefused)
{
    ASSERT_TRUE(Backup(File("a.bin")));
    ASSERT_TRUE(Restore(File("a.bin")));
    ASSERT_EQ(Stored().size(), 1u);
    // The safety backup holds the unit's data just before the restore wrote, which is the same
    // data a.bin was taken from.
    EXPECT_EQ(Bytes(Stored()[0]), Bytes(File("a.bin")));

    host = RecordingHost{};
    // A no to the restore's question must end it before the safety backup is taken.
    host.confirmAnswer = false;
    EXPECT_FALSE(RunUserData(StartRestore(*model, host, File("a.bin"))));
    EXPECT_EQ(Stored().size(), 1u);  // said no: no backup either

    // With the store read refused, the safety backup fails and the restore ends before writing
    // anything.
    installation->Commands().Store().blockAnswerCodes[1] = kAnsRefused;
    EXPECT_FALSE(Restore(File("a.bin")));
    EXPECT_FALSE(AnythingWritten());
    EXPECT_EQ(model->userDataOutcome.message, kTextSafetyBackupFailed);
    EXPECT_EQ(host.messages, std::vector<std::uint32_t>{kTextSafetyBackupFailed});
}

// A file the site book recorded is named in the question; one changed since is refused
// before anything is written, whatever it still holds.
TEST_F(SafetyBackupTest, RestoreKnowsItsFileAndRefusesOneChangedSinceItWasRecorded)
{
    model->safetyBackup.enabled = false;
    ASSERT_TRUE(Backup(File("a.bin")));
    const UserDataOutcome backedUp = model->userDataOutcome;
    // Looked up by path alone; the serial and the third part are left empty.
    const std::vector<KnownBackup> known = book->KnownBackups({{}, File("a.bin"), {}});
    ASSERT_EQ(known.size(), 1u);
    // The question is expected to name the unit, the local time of the recorded backup, and the
    // user and template counts that backup reported.
    const std::string named =
        FormatUiString(kTextRestoreFileKnown, UnitSerial(),
                       FormatLocalDateTime(WallClockTime{std::chrono::milliseconds(known[0].whenMs)}), backedUp.users,
                       backedUp.templates);

    // The same path, and a copy elsewhere (the same SHA-256).
    std::filesystem::copy_file(File("a.bin"), File("copy.bin"));
    for (const char* name : {"a.bin", "copy.bin"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(Restore(File(name)));
        ASSERT_EQ(host.confirmations, std::vector<std::uint32_t>{kTextRestoreConfirm});
        // Both names give the same text, so a recorded file is recognised even at a path it was
        // never recorded under.
        EXPECT_NE(host.confirmTexts[0].find(named), std::string::npos) << host.confirmTexts[0];
    }

    const std::string whole = Bytes(File("a.bin"));
    // One byte short and one byte extra; each is written over a.bin from the original bytes kept
    // in whole.
    for (const std::string& changed : {whole.substr(0, whole.size() - 1), whole + "x"}) {
        std::ofstream(File("a.bin"), std::ios::binary | std::ios::trunc) << changed;
        EXPECT_FALSE(Restore(File("a.bin")));
        EXPECT_EQ(host.messages, std::vector<std::uint32_t>{kTextRestoreFileChanged});
        EXPECT_EQ(model->userDataOutcome.message, kTextRestoreFileChanged);
        // Refused before the question, so nothing was asked.
        EXPECT_TRUE(host.confirmations.empty());
        EXPECT_FALSE(AnythingWritten());
    }
}

TEST_F(SafetyBackupTest, RestoreIntoAnotherUnitAsksNamingBoth)
{
    model->safetyBackup.enabled = false;
    ASSERT_TRUE(Backup(File("a.bin")));
    const std::string from = UnitSerial();
    InstallationConfig other = InstallationConfig::Default();
    // Serving a new configuration puts a unit with another serial on the bus, while a.bin still
    // holds the first unit's data.
    other.unit.serial = "OTHER0001";
    Serve(other);

    host = RecordingHost{};
    host.confirmAnswer = false;
    EXPECT_FALSE(RunUserData(StartRestore(*model, host, File("a.bin"))));
    ASSERT_EQ(host.confirmations, std::vector<std::uint32_t>{kTextRestoreOtherUnit});
    EXPECT_EQ(host.confirmTexts[0], FormatUiString(kTextRestoreOtherUnit, from, "OTHER0001"));
    // A no to the other-unit question counts as cancelled, not as a failure.
    EXPECT_TRUE(model->userDataOutcome.cancelled);
    EXPECT_FALSE(AnythingWritten());

    ASSERT_TRUE(Restore(File("a.bin")));
    // With the default yes, the other-unit question comes first and the usual restore question
    // follows it.
    EXPECT_EQ(host.confirmations, (std::vector<std::uint32_t>{kTextRestoreOtherUnit, kTextRestoreConfirm}));
}

}  // namespace
}  // namespace quorfw::test
