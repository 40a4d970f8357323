/*
 * Drives the backup, export and restore verbs through RunCliVerb and checks what they print, the
 * files they leave and the writes that reached the simulated unit. Run builds a fresh CliContext
 * for each verb: stdout and stderr go to string streams that are cleared first, stdin carries the
 * given answer, and the hub factory wraps the fixture's converter in a FrameRecorder. Because the
 * same converter is lent each time, a backup, a restore and a second backup all act on one
 * installation and one time line. NewInstallation swaps in a fresh installation and converter, so
 * requests counted after it belong to that installation alone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/MemorySettingsStore.h"
#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "bus/BusCommandCodes.h"
#include "bus/ConverterHub.h"
#include "cli/CliVerbs.h"
#include "sim/FrameRecorder.h"
#include "sim/InstallationConfig.h"
#include "sim/SimInstallation.h"
#include "tests/support/BuiltTexts.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SimulatedBus.h"

namespace quorfw::test {
namespace {

// The backup, export and restore verbs in process, on a virtual clock, against a simulated
// installation offered as the machine's converter "sim", so that what reached the stations
// can be looked at. Each verb's hub gets the one converter lent (through a recorder), so the
// installation keeps one time line from verb to verb.
class CliUserDataVerbsTest : public testing::Test, public SimulatedBus {
protected:
    // The English texts are loaded once for the suite; the messages looked up below with
    // LoadUiString and FormatUiString come from them.
    static void SetUpTestSuite() { ASSERT_TRUE(UseBuiltEnglishTexts()); }

    // The package folder is made first because every Run passes it with --folder.
    void SetUp() override
    {
        (void)root_.Folder("packages");
        // The first converter for the installation the fixture already holds; NewInstallation
        // makes the next one.
        converter = NewConverter();
    }

    // A fresh installation (the built-in one) behind converter "sim".
    void NewInstallation()
    {
        // The converter is made again after the installation is replaced, so the next Run reaches
        // the fresh unit and its request list starts empty, which the refusal checks after
        // NewInstallation rely on.
        Replace(InstallationConfig::Default(), 1);
        converter = NewConverter();
    }

    // Runs one verb and returns its exit code; inputTerminal says whether a person could answer at
    // a terminal, and answer is what stdin then holds.
    int Run(std::vector<std::string> words, bool inputTerminal = false, const std::string& answer = {})
    {
        // Cleared so that Out and Err hold only this verb's text.
        out_.str({});
        err_.str({});
        std::istringstream in(answer);
        // Appended at the end, so every verb reaches converter "sim" and the scratch package
        // folder whatever the test passes.
        words.insert(words.end(), {"--converter", "sim", "--folder", (root_ / "packages").string()});
        CliContext context{
            out_,
            err_,
            settings,
            // The site book in the scratch folder, never in the real home.
            [book = (root_ / "sitebook.sqlite").string()](const char* name) -> std::optional<std::string> {
                // Only the site book variable is answered; every other variable, HOME included,
                // reads as unset, so nothing lands outside the scratch folder.
                return std::string_view(name) == "QUORFW_SITEBOOK" ? std::optional<std::string>(book) : std::nullopt;
            },
            clock,
            root_ / "quorFWupdate.ini",
            [this](Clock& hubClock) {
                // A new hub for each verb, but the same converter lent through a recorder, so the
                // unit's state carries over from verb to verb; the hub's clock goes unused.
                auto hub = std::make_unique<ConverterHub>();
                (void)hubClock;
                (void)hub->Register(ConverterHub::Kind::Simulated, std::make_unique<FrameRecorder>(*converter));
                return hub;
            },
            false,
            &in,
            inputTerminal,
        };
        return RunCliVerb(words, context);
    }

    [[nodiscard]] std::string Path(const std::string& name) const { return (root_ / name).string(); }
    [[nodiscard]] std::string Out() const { return out_.str(); }
    [[nodiscard]] std::string Err() const { return err_.str(); }

    // The whole file as bytes; a file that cannot be opened reads as an empty string.
    [[nodiscard]] static std::string Contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The NDJSON lines of stdout; the last one is the result.
    [[nodiscard]] std::vector<nlohmann::json> Events() const
    {
        std::vector<nlohmann::json> events;
        std::istringstream lines(out_.str());
        std::string line;
        while (std::getline(lines, line)) {
            events.push_back(nlohmann::json::parse(line));
        }
        return events;
    }

    // Counts recorded requests that are block or template writes carrying data; header-only frames
    // of those commands and every read are left out, so a verb that only reads gives 0.
    [[nodiscard]] std::size_t WritesToTheUnit() const
    {
        std::size_t writes = 0;
        for (const SimRequestRecord& r : installation->Requests()) {
            writes += !r.message.IsHeaderOnly() &&
                      (r.message.Command() == kCmdDataBlockWrite || r.message.Command() == kCmdTemplateWrite);
        }
        return writes;
    }

    MemorySettingsStore settings;
    std::unique_ptr<SimConverter> converter;

private:
    ScratchFolder root_;
    std::ostringstream out_;
    std::ostringstream err_;
};

// A backup's JSON result gives its counts; the same file restored into a fresh unit and backed up
// again must give identical bytes.
TEST_F(CliUserDataVerbsTest, BackupRestoreBackupGivesTheSameFile)
{
    ASSERT_EQ(Run({"backup", Path("a.bin"), "--json"}), kExitOk) << Err();
    auto events = Events();
    ASSERT_FALSE(events.empty());
    const nlohmann::json backup = events.back();
    EXPECT_EQ(backup["event"], "result");
    EXPECT_EQ(backup["ok"], true);
    EXPECT_EQ(backup["file"], Path("a.bin"));
    EXPECT_EQ(backup["format"], 2);
    EXPECT_EQ(backup["users"], 3);
    EXPECT_EQ(backup["templates"], 5);
    bool sawProgress = false;
    for (const nlohmann::json& e : events) {
        // At least one progress event must come before the result.
        sawProgress = sawProgress || e["event"] == "progress";
    }
    EXPECT_TRUE(sawProgress);

    // A fresh unit, so the restore writes into a unit that did not produce the file.
    NewInstallation();
    ASSERT_EQ(Run({"restore", Path("a.bin"), "--yes", "--json"}), kExitOk) << Err();
    const nlohmann::json restore = Events().back();
    EXPECT_EQ(restore["users"], 3);
    EXPECT_EQ(restore["templates0to9"], 4);
    EXPECT_EQ(restore["templates10to14"], 0);
    EXPECT_EQ(restore["templates15to19"], 1);
    // What the file held, beside the users the fresh unit held before it was written.
    EXPECT_EQ(restore["fileFormat"], 2);
    EXPECT_EQ(restore["fileUsers"], 3);
    EXPECT_EQ(restore["fileTemplates"], 5);
    EXPECT_EQ(restore["unitUsers"], 3);
    EXPECT_GT(WritesToTheUnit(), 0u);

    // Without --json, so Out holds the one-line text summary checked below.
    ASSERT_EQ(Run({"backup", Path("b.bin")}), kExitOk) << Err();

    EXPECT_NE(Out().find("Backup: " + Path("b.bin") + " (format 2, 3 users, 5 templates)"), std::string::npos) << Out();
    // Equal bytes show that everything the backup reads was written by the restore.
    EXPECT_EQ(Contents(Path("b.bin")), Contents(Path("a.bin")));
}

TEST_F(CliUserDataVerbsTest, RestoreAsksAtATerminalAndRefusesWithoutOne)
{
    ASSERT_EQ(Run({"backup", Path("a.bin")}), kExitOk) << Err();
    NewInstallation();
    const std::string warning = LoadUiString(3782);
    // An empty text would make every find below match at position 0 and pass by itself.
    ASSERT_FALSE(warning.empty());

    // Without a terminal and without --yes the restore is refused before any request, not only
    // before any write.
    EXPECT_EQ(Run({"restore", Path("a.bin")}), kExitUsage);
    EXPECT_NE(Err().find(warning), std::string::npos) << Err();
    EXPECT_NE(Err().find("--yes"), std::string::npos) << Err();
    EXPECT_TRUE(Out().empty());
    EXPECT_TRUE(installation->Requests().empty());

    // At a terminal the question comes once the file and the unit were read, after what
    // each holds; a no writes nothing.
    EXPECT_EQ(Run({"restore", Path("a.bin")}, true, "n\n"), kExitUsage);
    // The same values the JSON restore above reported for the file and the unit; only the first 40
    // characters of the formatted text are looked for.
    const std::size_t counts = Err().find(FormatUiString(kTextRestoreFileAndUnit, 2, 3, 5, 3).substr(0, 40));
    EXPECT_NE(counts, std::string::npos) << Err();
    EXPECT_LT(Err().find(warning), counts) << Err();
    EXPECT_LT(counts, Err().find("now? [y/N]")) << Err();
    EXPECT_NE(Err().find("cancelled; nothing was sent"), std::string::npos) << Err();
    EXPECT_EQ(WritesToTheUnit(), 0u);

    // A yes at the terminal writes.
    EXPECT_EQ(Run({"restore", Path("a.bin")}, true, "y\n"), kExitOk) << Err();
    EXPECT_NE(Out().find("Restore: " + Path("a.bin") + " (3 users;"), std::string::npos) << Out();
    EXPECT_GT(WritesToTheUnit(), 0u);
}

TEST_F(CliUserDataVerbsTest, RestoreOfAFileThatCannotBeOpenedFails)
{
    // A missing file fails with the open error naming the path, and the unit gets no write.
    EXPECT_EQ(Run({"restore", Path("none.bin"), "--yes"}), kExitFailed);
    EXPECT_NE(Err().find("Internal Error: Error opening file '" + Path("none.bin") + "' (rb)"), std::string::npos)
        << Err();
    EXPECT_EQ(WritesToTheUnit(), 0u);
}

TEST_F(CliUserDataVerbsTest, RestoreOfACutFileWritesNothing)
{
    ASSERT_EQ(Run({"backup", Path("a.bin")}), kExitOk) << Err();
    const std::string whole = Contents(Path("a.bin"));
    // The backup less its last byte.
    std::ofstream(Path("cut.bin"), std::ios::binary) << whole.substr(0, whole.size() - 1);
    EXPECT_EQ(Run({"restore", Path("cut.bin"), "--yes"}), kExitFailed);
    EXPECT_NE(Out().find("damaged or cut short; nothing was written, the unit is unchanged"), std::string::npos)
        << Out();
    EXPECT_NE(Err().find(LoadUiString(kTextBackupFileRefused)), std::string::npos) << Err();
    EXPECT_EQ(WritesToTheUnit(), 0u);
}

// Device nodes, FIFOs and folders are refused before the converter is opened; a link to
// a file is followed and stays a link.
TEST_F(CliUserDataVerbsTest, OutputTargetsThatAreNoFileAreRefusedBeforeAnythingIsSent)
{
    // A folder and a link to a device node; each must be refused for both verbs before a single
    // request reaches the unit.
    std::filesystem::create_directory(Path("folder"));
    std::filesystem::create_symlink("/dev/null", Path("null"));
    for (const char* verb : {"backup", "export"}) {
        for (const char* target : {"folder", "null"}) {
            SCOPED_TRACE(std::string(verb) + " " + target);
            EXPECT_EQ(Run({verb, Path(target)}), kExitUsage);
            EXPECT_NE(Err().find("not a regular file"), std::string::npos) << Err();
            EXPECT_TRUE(installation->Requests().empty());
        }
        // Writing to stdout with "-" together with --json is refused, and the message names
        // --json.
        EXPECT_EQ(Run({verb, "-", "--json"}), kExitUsage);
        EXPECT_NE(Err().find("--json"), std::string::npos) << Err();
    }
    // The refusals touched neither the link nor the folder.
    EXPECT_TRUE(std::filesystem::is_symlink(Path("null")));
    EXPECT_TRUE(std::filesystem::is_empty(Path("folder")));

    // An existing file reached through a link: the export follows the link, replaces the target's
    // old text with the CSV, and the link stays a link.
    std::ofstream(Path("real.csv")) << "old";
    std::filesystem::create_symlink(Path("real.csv"), Path("link.csv"));
    ASSERT_EQ(Run({"export", Path("link.csv")}), kExitOk) << Err();
    EXPECT_TRUE(std::filesystem::is_symlink(Path("link.csv")));
    EXPECT_EQ(Contents(Path("real.csv")).substr(0, 4), "No.;");
}

TEST_F(CliUserDataVerbsTest, ExportWritesTheCsvAndSaysWhenTheLogIsEmpty)
{
    ASSERT_EQ(Run({"export", Path("log.csv"), "--json"}), kExitOk) << Err();
    const nlohmann::json result = Events().back();
    EXPECT_EQ(result["file"], Path("log.csv"));
    EXPECT_EQ(result["records"], 5);
    EXPECT_EQ(Contents(Path("log.csv")).substr(0, 4), "No.;");

    // Emptying the simulated store's access log makes export end with nothing to do and create no
    // file.
    installation->Commands().Store().log.clear();
    EXPECT_EQ(Run({"export", Path("empty.csv")}), kExitNothingToDo);
    EXPECT_NE(Out().find("the access log is empty; nothing to export"), std::string::npos) << Out();
    EXPECT_FALSE(std::filesystem::exists(Path("empty.csv")));
}

// The restore's safety backup goes into the store beside the site book; when the unit will
// not be read, nothing is written unless the backup is turned off (option or setting).
TEST_F(CliUserDataVerbsTest, RestoreTakesASafetyBackupOrSaysHowToGoOnWithout)
{
    ASSERT_EQ(Run({"backup", Path("a.bin")}), kExitOk) << Err();
    // The scratch root holds the site book, so the safety backups go into Backups under it, one
    // folder per unit serial.
    const std::filesystem::path unitFolder = Path("Backups") + "/" + installation->Config().unit.serial;
    ASSERT_EQ(Run({"restore", Path("a.bin"), "--yes", "--json"}), kExitOk) << Err();
    const nlohmann::json result = Events().back();
    ASSERT_TRUE(result.contains("safetyBackup")) << result.dump();
    const std::string safety = result["safetyBackup"];
    // The unit was unchanged since a.bin was taken, so the safety backup read from it holds the
    // same bytes.
    EXPECT_EQ(std::filesystem::path(safety).parent_path(), unitFolder);
    EXPECT_EQ(Contents(safety), Contents(Path("a.bin")));

    const struct {
        const char* name;
        std::vector<std::string> extra;
        int setting;
        int exit;
    } cases[] = {
        {"on", {}, 1, kExitFailed},
        {"--no-safety-backup", {"--no-safety-backup"}, 1, kExitOk},
        {"SafetyBackup=0", {}, 0, kExitOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewInstallation();
        // The simulated store answers this block with a refusal, so the unit cannot be read and
        // the safety backup cannot be taken.
        installation->Commands().Store().blockAnswerCodes[1] = kAnsRefused;
        ASSERT_TRUE(settings.WriteInt("SafetyBackup", c.setting));
        std::vector<std::string> words = {"restore", Path("a.bin"), "--yes"};
        words.insert(words.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(Run(words), c.exit) << Err();
        // Writes happen exactly in the cases that succeed, and only the failing case gives the
        // hint.
        EXPECT_EQ(WritesToTheUnit() > 0, c.exit == kExitOk);
        EXPECT_EQ(Err().find("Give --no-safety-backup to restore without it") != std::string::npos, c.exit != kExitOk)
            << Err();
    }
    std::size_t stored = 0;
    // Only the first restore's safety backup is there; the refused and the skipped ones left no
    // file.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(unitFolder)) {
        ++stored;
    }
    EXPECT_EQ(stored, 1u);
}

TEST_F(CliUserDataVerbsTest, RestoreLatestPicksTheNewestBackupOfTheConnectedUnit)
{
    ASSERT_EQ(Run({"backup", Path("a.bin")}), kExitOk) << Err();
    const std::filesystem::path unitFolder = Path("Backups") + "/" + installation->Config().unit.serial;
    std::filesystem::create_directories(unitFolder);
    // Copied out of order, so the choice rests on the names and not on the copying order.
    for (const char* name : {"20260101T080000Z-before-update.bin", "20260301T080000Z-before-restore.bin",
                             "20260201T080000Z-before-update.bin"}) {
        std::filesystem::copy_file(Path("a.bin"), unitFolder / name);
    }
    std::filesystem::create_directories(Path("Backups/OTHER"));
    // A newer name, but in another unit's folder: --latest must pass it over.
    std::filesystem::copy_file(Path("a.bin"), Path("Backups/OTHER/20270101T080000Z-before-update.bin"));

    ASSERT_EQ(Run({"restore", "--latest", "--yes", "--no-safety-backup", "--json"}), kExitOk) << Err();
    EXPECT_EQ(Events().back()["file"], (unitFolder / "20260301T080000Z-before-restore.bin").string());
    EXPECT_GT(WritesToTheUnit(), 0u);

    // A file together with --latest is a usage error.
    EXPECT_EQ(Run({"restore", Path("a.bin"), "--latest"}), kExitUsage);
    std::filesystem::remove_all(Path("Backups"));
    NewInstallation();
    // With the store gone, --latest finds nothing for this unit and fails without writing.
    EXPECT_EQ(Run({"restore", "--latest", "--yes"}), kExitFailed);
    EXPECT_NE(Err().find("no backup of the control unit"), std::string::npos) << Err();
    EXPECT_EQ(WritesToTheUnit(), 0u);
}

TEST_F(CliUserDataVerbsTest, FileIsRequiredAndSingle)
{
    EXPECT_EQ(Run({"backup"}), kExitUsage);
    EXPECT_NE(Err().find("a file is needed"), std::string::npos) << Err();
    EXPECT_EQ(Run({"export", Path("a.csv"), Path("b.csv")}), kExitUsage);
    EXPECT_NE(Err().find("more than one file"), std::string::npos) << Err();
    // --yes is refused by backup.
    EXPECT_EQ(Run({"backup", Path("a.bin"), "--yes"}), kExitUsage);
}

}  // namespace
}  // namespace quorfw::test
