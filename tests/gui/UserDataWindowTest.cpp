// Backup, restore and export from the main window: the file dialogs, the messages and their
// looks, what reaches the simulated unit and the files, and how these always-enabled
// commands take over from an operation that still runs.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "model/MainCommands.h"
#include "base/UiStringIds.h"
#include "gui/ControlIds.h"
#include "gui/GuiText.h"
#include "sim/SimConverter.h"
#include "sim/SimInstallation.h"
#include "tests/gui/WindowFixture.h"
#include "userdata/BackupFile.h"

namespace quorfw::test {

namespace {

namespace ids = controlid::window;

constexpr int kRunTimeoutMs = 60000;

// The simulated installation behind a converter whose writes can be held, as a converter
// that hangs in its driver would: the worker then stalls whatever its session's state says.
class StallingConverter final : public Transport {
public:
    explicit StallingConverter(Transport& inner) : inner_(inner) {}

    void Stall()
    {
        std::lock_guard lock(mutex_);
        stalled_ = true;
    }
    void Release()
    {
        {
            std::lock_guard lock(mutex_);
            stalled_ = false;
        }
        released_.notify_all();
    }
    [[nodiscard]] bool Holding()
    {
        std::lock_guard lock(mutex_);
        return holding_;
    }

    std::vector<std::string> Enumerate() override { return inner_.Enumerate(); }
    bool Open(const std::string& id, std::uint32_t baud) override { return inner_.Open(id, baud); }
    void Close() override { inner_.Close(); }
    bool IsOpen() const override { return inner_.IsOpen(); }
    bool Write(std::span<const std::uint8_t> bytes) override
    {
        {
            std::unique_lock lock(mutex_);
            holding_ = stalled_;
            released_.wait(lock, [this] { return !stalled_; });
            holding_ = false;
        }
        return inner_.Write(bytes);
    }
    std::optional<std::vector<std::uint8_t>> ReadFrame(std::uint32_t timeoutMs) override
    {
        return inner_.ReadFrame(timeoutMs);
    }

private:
    Transport& inner_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool stalled_ = false;
    bool holding_ = false;
};

// A window on the built-in simulated installation whose unit the test can look into. The
// window goes first, so that no worker outlives the converter it uses.
struct SimWindow {
    explicit SimWindow(const std::string& name) : bench(name), sim(bench.clock, 7), converter(sim)
    {
        dlg = &bench.Open(&converter);
    }
    ~SimWindow()
    {
        converter.Release();
        bench.dlg.reset();
    }
    SimWindow(const SimWindow&) = delete;
    SimWindow& operator=(const SimWindow&) = delete;

    [[nodiscard]] std::string Path(const std::string& name) const { return (bench.folder() / name).string(); }
    // The unit's store; the installation exists from the converter's first open on.
    [[nodiscard]] SimUnitStore& Store() { return sim.Installation()->Commands().Store(); }

    // Triggers a command as a toolbar click does and waits until no operation runs.
    [[nodiscard]] bool RunToEnd(std::uint32_t command)
    {
        dlg->CommandAction(command)->trigger();
        return QTest::qWaitFor([this] { return !dlg->OperationRunning(); }, kRunTimeoutMs) && !dlg->model().Busy();
    }

    WindowBench bench;
    SimConverter sim;
    StallingConverter converter;
    CModuleUpdate2Dlg* dlg = nullptr;
};

// The users and templates a backup file holds, as a restore would read it.
struct FileContents {
    std::uint8_t format = 0;
    std::size_t users = 0;
    unsigned templates = 0;
};

std::optional<FileContents> ReadBackup(const std::string& path)
{
    UserDataSet set;
    const BackupReadResult read = ReadBackupBytes(
        [&] {
            std::ifstream in(path, std::ios::binary);
            return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }(),
        true, set, {});
    if (read.outcome != BackupReadOutcome::Read) {
        return std::nullopt;
    }
    FileContents contents{read.formatByte, set.users.size(), 0};
    for (const USERDATAWITHFINGER& user : set.users) {
        contents.templates += user.TemplatesInSlots(0, kTemplateSlots - 1);
    }
    return contents;
}

}  // namespace

class UserDataWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(UseBuiltEnglishTexts()); }

    void fileDialogsAndTheirCancel_data()
    {
        QTest::addColumn<std::uint32_t>("command");
        QTest::addColumn<std::uint32_t>("title");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("filters");
        const QString bin = "bin Files (*.bin);;All Files (*.*)";
        QTest::newRow("backup") << kCommandBackup << kTextSaveBackupTitle << "bin" << bin;
        QTest::newRow("restore") << kCommandRestore << kTextOpenBackupTitle << "bin" << bin;
        QTest::newRow("export") << kCommandExport << kTextExportLogTitle << "csv"
                                << "csv Files (*.csv);;All Files (*.*)";
    }

    // Cancelling the file dialog starts nothing: the converter is never opened.
    void fileDialogsAndTheirCancel()
    {
        QFETCH(std::uint32_t, command);
        QFETCH(std::uint32_t, title);
        QFETCH(QString, suffix);
        QFETCH(QString, filters);
        SimWindow w("dialogs");
        ScriptedPrompts& prompts = w.bench.prompts;
        prompts.messages.clear();
        prompts.messageLooks.clear();

        QVERIFY(w.dlg->CommandAction(command)->isEnabled());
        w.dlg->CommandAction(command)->trigger();
        QCOMPARE(prompts.fileRequests.size(), std::size_t{1});
        const FileDialogRequest& request = prompts.fileRequests.front();
        QCOMPARE(QString::fromStdString(request.title), UiText(title));
        QCOMPARE(QString::fromStdString(request.defaultSuffix), suffix);
        QCOMPARE(QString::fromStdString(request.nameFilters), filters);
        // A restore asks its question once the file was read, with what it holds.
        QVERIFY(prompts.messages.empty());
        QVERIFY(prompts.questions.empty());
        QVERIFY(!w.dlg->OperationRunning());
        QVERIFY(!w.dlg->model().Busy());
        QVERIFY(w.sim.Installation() == nullptr);
        QVERIFY(Control<QComboBox>(*w.dlg, ids::kConverterSelector)->isEnabled());
    }
    // The backup through the window: progress on the bar, the file as a restore reads it,
    // 2197 with the information look, the selectors held while it runs.
    void backupWritesTheUnitIntoAFile()
    {
        SimWindow w("backup");
        ScriptedPrompts& prompts = w.bench.prompts;
        prompts.messages.clear();
        prompts.messageLooks.clear();
        const std::string path = w.Path("unit.bin");
        prompts.fileAnswers = {path};
        std::vector<int> progress;
        auto* bar = Control<QProgressBar>(*w.dlg, ids::kProgress);
        connect(bar, &QProgressBar::valueChanged, bar, [&](int value) { progress.push_back(value); });
        bool selectorsHeld = false;
        connect(bar, &QProgressBar::valueChanged, bar, [&](int value) {
            if (value == 50) {
                selectorsHeld = !Control<QComboBox>(*w.dlg, ids::kConverterSelector)->isEnabled() &&
                                !Control<QComboBox>(*w.dlg, ids::kPackageSelector)->isEnabled();
            }
        });

        QVERIFY(w.RunToEnd(kCommandBackup));
        QCOMPARE(prompts.messages, std::vector<std::uint32_t>{kTextBackupSaved});
        QCOMPARE(prompts.messageLooks, std::vector<MessageLook>{MessageLook::Information});
        QVERIFY(w.dlg->model().lastOperationSucceeded);
        // The demo unit: three users, five templates, in the newer format.
        const std::optional<FileContents> file = ReadBackup(path);
        QVERIFY(file.has_value());
        QCOMPARE(file->format, kBackupFormatNewer);
        QCOMPARE(file->users, w.Store().users.size());
        QCOMPARE(file->users, std::size_t{3});
        QCOMPARE(file->templates, 5u);
        QCOMPARE(static_cast<std::size_t>(file->templates), w.Store().templates.size());
        // Three users: 50, 63, 76 in the user loop; the blocks from 90; 0 at the end.
        for (int step : {10, 50, 63, 76, 90, 94, 99}) {
            QVERIFY2(std::find(progress.begin(), progress.end(), step) != progress.end(),
                     qPrintable(QString::number(step)));
        }
        QCOMPARE(bar->value(), 0);
        QVERIFY(selectorsHeld);
        QVERIFY(Control<QComboBox>(*w.dlg, ids::kConverterSelector)->isEnabled());
        QVERIFY(w.dlg->CommandAction(kCommandScan)->isEnabled());
        // The unit row was shown from the connection.
        QCOMPARE(Control<QLineEdit>(*w.dlg, ids::kUnitRow.serial)->text(), QStringLiteral("10030100001234"));
    }

    // A backup written through the window goes back into a unit that lost its users.
    void restoreWritesTheBackupBackIntoTheUnit()
    {
        SimWindow w("restore");
        ScriptedPrompts& prompts = w.bench.prompts;
        const std::string path = w.Path("unit.bin");
        prompts.fileAnswers = {path};
        QVERIFY(w.RunToEnd(kCommandBackup));
        w.Store().users.clear();
        w.Store().templates.clear();
        prompts.messages.clear();
        prompts.messageTexts.clear();
        prompts.messageLooks.clear();
        prompts.fileRequests.clear();
        prompts.messagesBeforeFile.clear();

        prompts.fileAnswers = {path};
        QVERIFY(w.RunToEnd(kCommandRestore));
        QCOMPARE(prompts.messages, (std::vector<std::uint32_t>{kTextRestoreDone}));
        QCOMPARE(prompts.messageLooks, (std::vector<MessageLook>{MessageLook::Information}));
        QCOMPARE(prompts.messagesBeforeFile, std::vector<std::size_t>{0});
        // Before writing: the warning with what the file holds beside the emptied unit.
        QCOMPARE(prompts.questions, std::vector<std::uint32_t>{kTextRestoreConfirm});
        QCOMPARE(QString::fromStdString(prompts.questionTexts.back()),
                 QString::fromStdString(LoadUiString(kTextRestoreConfirm) + "\n\n" +
                                        FormatUiString(kTextRestoreFileAndUnit, 2, 3, 5, 0)));
        QCOMPARE(QString::fromStdString(prompts.messageTexts.back()),
                 QString::fromStdString(FormatUiString(kTextRestoreDone, 3, 4, 0, 1)));
        QCOMPARE(Control<QProgressBar>(*w.dlg, ids::kProgress)->value(), 0);
        // The unit holds what it held: a new backup gives the same file.
        QCOMPARE(w.Store().users.size(), std::size_t{3});
        const std::string again = w.Path("again.bin");
        prompts.fileAnswers = {again};
        QVERIFY(w.RunToEnd(kCommandBackup));
        QVERIFY(!w.bench.ReadFile("unit.bin").empty());
        QCOMPARE(w.bench.ReadFile("again.bin"), w.bench.ReadFile("unit.bin"));
    }

    // After a scan, Restore offers the unit's newest backup from the store first; No opens the
    // file dialog. The restore's own safety backup goes into the store as well.
    void restoreOffersTheNewestBackupOfTheScannedUnit()
    {
        SimWindow w("newest");
        ScriptedPrompts& prompts = w.bench.prompts;
        prompts.fileAnswers = {w.Path("unit.bin")};
        QVERIFY(w.RunToEnd(kCommandBackup));
        QVERIFY(w.RunToEnd(kCommandScan));
        const std::filesystem::path folder = w.bench.folder() / "Backups" / "10030100001234";
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(w.Path("unit.bin"), folder / "20260101T080000Z-before-update.bin");

        prompts.questions.clear();
        prompts.fileRequests.clear();
        prompts.yesNoAnswers = {true};
        QVERIFY(w.RunToEnd(kCommandRestore));
        QVERIFY(prompts.fileRequests.empty());
        QCOMPARE(prompts.questions, (std::vector<std::uint32_t>{kTextRestoreNewestChoice, kTextRestoreConfirm}));
        QVERIFY(prompts.questionTexts.front().find("10030100001234") != std::string::npos);
        QCOMPARE(prompts.messages.back(), kTextRestoreDone);
        std::size_t stored = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) {
            ++stored;
        }
        QCOMPARE(stored, std::size_t{2});

        prompts.questions.clear();
        prompts.yesNoAnswers = {false};
        prompts.fileAnswers = {w.Path("unit.bin")};
        QVERIFY(w.RunToEnd(kCommandRestore));
        QCOMPARE(prompts.fileRequests.size(), std::size_t{1});
        QCOMPARE(prompts.questions.front(), kTextRestoreNewestChoice);
    }

    void missingBackupFileGivesTheErrorLookWithThePath()
    {
        SimWindow w("missing");
        ScriptedPrompts& prompts = w.bench.prompts;
        prompts.messages.clear();
        prompts.messageLooks.clear();
        const std::string path = w.Path("no such backup.bin");
        prompts.fileAnswers = {path};

        QVERIFY(w.RunToEnd(kCommandRestore));
        // No 2193 after it, and nothing was written to the unit.
        QCOMPARE(prompts.messages, (std::vector<std::uint32_t>{kMessageOwnText}));
        QCOMPARE(prompts.messageLooks, (std::vector<MessageLook>{MessageLook::Error}));
        QCOMPARE(prompts.messageTexts.back(), "Internal Error: Error opening file '" + path + "' (rb)");
        QVERIFY(w.sim.Installation()->Commands().BlockWrites().empty());
        QCOMPARE(w.Store().users.size(), std::size_t{3});
    }

    // The access log as CSV: the column titles, then one line per log entry; no message.
    void exportWritesTheAccessLog()
    {
        SimWindow w("export");
        ScriptedPrompts& prompts = w.bench.prompts;
        prompts.messages.clear();
        const std::string path = w.Path("log.csv");
        prompts.fileAnswers = {path};

        QVERIFY(w.RunToEnd(kCommandExport));
        QVERIFY(w.dlg->model().lastOperationSucceeded);
        QVERIFY(prompts.messages.empty());
        std::ifstream in(path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        QCOMPARE(lines.size(), std::size_t{1} + w.Store().log.size());
        QCOMPARE(lines.size(), std::size_t{6});
        QVERIFY(lines.front().starts_with(LoadUiString(kTextLogCsvFirstColumn)));
    }

    void aFileThatCannotBeCreatedIsReported_data()
    {
        QTest::addColumn<std::uint32_t>("command");
        QTest::addColumn<std::uint32_t>("message");
        QTest::newRow("backup") << kCommandBackup << kTextBackupFileNotCreated;
        QTest::newRow("export") << kCommandExport << kTextLogCsvNotCreated;
    }

    // A folder that does not exist: the failure in a plain box, no 2197.
    void aFileThatCannotBeCreatedIsReported()
    {
        QFETCH(std::uint32_t, command);
        QFETCH(std::uint32_t, message);
        SimWindow w("not-created");
        ScriptedPrompts& prompts = w.bench.prompts;
        prompts.messages.clear();
        prompts.messageLooks.clear();
        const std::string path = w.Path("missing-folder/file");
        prompts.fileAnswers = {path};

        QVERIFY(w.RunToEnd(command));
        QCOMPARE(prompts.messages, std::vector<std::uint32_t>{message});
        QCOMPARE(prompts.messageLooks, std::vector<MessageLook>{MessageLook::Plain});
        QVERIFY(!std::filesystem::exists(path));
    }

    void backupWhileAnotherOperationRuns_data()
    {
        QTest::addColumn<bool>("update");
        QTest::addColumn<int>("graceMs");
        QTest::addColumn<bool>("firstSucceeds");
        // Triggered right after the scan: its worker cannot have ended yet.
        QTest::newRow("scan ends within the grace") << false << kRunTimeoutMs << true;
        QTest::newRow("scan is stopped") << false << 0 << false;
        // Triggered once the update has begun its first step.
        QTest::newRow("update is stopped") << true << 0 << false;
    }

    // The running operation ends (by itself or told to stop), its stopped outcome is not
    // shown, and the backup runs after it.
    void backupWhileAnotherOperationRuns()
    {
        QFETCH(bool, update);
        QFETCH(int, graceMs);
        QFETCH(bool, firstSucceeds);
        SimWindow w("replace");
        ScriptedPrompts& prompts = w.bench.prompts;
        QVERIFY(w.bench.AddPackage("a.qup", InstallationPackageManifest("Fits", kNewerVersions)));
        w.dlg->ReloadPackages();
        if (update) {
            QVERIFY(w.RunToEnd(kCommandScan));
            QVERIFY(w.dlg->CommandAction(kCommandUpdate)->isEnabled());
        }
        prompts.messages.clear();
        prompts.questions.clear();
        w.dlg->SetHandOverWaits({std::chrono::milliseconds{graceMs}, std::chrono::milliseconds{kRunTimeoutMs}});
        const std::string path = w.Path("unit.bin");
        prompts.fileAnswers = {path};
        // An update that programs is stopped only after the user's yes.
        prompts.yesNoAnswers = {true};
        QSignalSpy ended(w.dlg, &CModuleUpdate2Dlg::operationEnded);
        std::vector<int> steps;

        QTimer release;
        if (update) {
            connect(w.dlg, &CModuleUpdate2Dlg::stepsShown, w.dlg, [&](int done, int) {
                steps.push_back(done);
                // Step 1 is the safety backup; step 2 programs the unit.
                if (done == 2) {
                    // Held at its next write to the bus, the update cannot end before the
                    // backup is pressed; the converter lets go once the backup has its file
                    // (and has told the update to stop).
                    w.converter.Stall();
                    QTimer::singleShot(1, w.dlg, [&] { w.dlg->CommandAction(kCommandBackup)->trigger(); });
                }
            });
            connect(&release, &QTimer::timeout, &release, [&] {
                if (!prompts.fileRequests.empty()) {
                    w.converter.Release();
                }
            });
            release.start(1);
            w.dlg->CommandAction(kCommandUpdate)->trigger();
        } else {
            w.dlg->CommandAction(kCommandScan)->trigger();
            QVERIFY(w.dlg->OperationRunning());
            QVERIFY(w.dlg->CommandAction(kCommandBackup)->isEnabled());
            w.dlg->CommandAction(kCommandBackup)->trigger();
        }
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 2, kRunTimeoutMs);
        QCOMPARE(ended.at(0).at(0).toBool(), firstSucceeds);
        QCOMPARE(ended.at(1).at(0).toBool(), true);
        QVERIFY(!w.dlg->OperationRunning());
        if (update) {
            QVERIFY(!steps.empty() && steps.back() < 5);
        }
        // Asked (before the file) only when the stop would cut an update's programming short;
        // the update of this unit with modules was confirmed at its start.
        const std::vector<std::uint32_t> asked =
            update ? std::vector<std::uint32_t>{kTextUpdateConfirm, kTextStopUpdateQuestion}
                   : std::vector<std::uint32_t>{};
        QCOMPARE(prompts.questions, asked);
        // Only the backup speaks; a stopped run's failure is not put in front of the user.
        QCOMPARE(prompts.messages, std::vector<std::uint32_t>{kTextBackupSaved});
        const std::optional<FileContents> file = ReadBackup(path);
        QVERIFY(file.has_value());
        QCOMPARE(file->users, std::size_t{3});
    }

    // A worker stuck in its converter does not end even when told to stop: the command
    // leaves it its session, starts nothing and says so; once it ends, backup works again.
    void aWorkerThatDoesNotStopKeepsItsSession()
    {
        SimWindow w("stuck");
        ScriptedPrompts& prompts = w.bench.prompts;
        w.dlg->SetHandOverWaits({std::chrono::milliseconds{0}, std::chrono::milliseconds{50}});
        w.converter.Stall();
        w.dlg->CommandAction(kCommandScan)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(w.converter.Holding(), kRunTimeoutMs);

        const std::string path = w.Path("unit.bin");
        prompts.fileAnswers = {path};
        w.dlg->CommandAction(kCommandBackup)->trigger();
        QVERIFY(prompts.fileAnswers.empty());
        QCOMPARE(w.dlg->findChild<QLabel*>("pane0")->text(), UiText(kTextOperationNotStopped));
        QVERIFY(w.dlg->OperationRunning() && w.dlg->model().Busy());
        QVERIFY(!std::filesystem::exists(path));

        QSignalSpy ended(w.dlg, &CModuleUpdate2Dlg::operationEnded);
        w.converter.Release();
        QVERIFY(ended.wait(kRunTimeoutMs));
        QCOMPARE(ended.first().first().toBool(), false);
        prompts.messages.clear();
        prompts.fileAnswers = {path};
        QVERIFY(w.RunToEnd(kCommandBackup));
        QCOMPARE(prompts.messages, std::vector<std::uint32_t>{kTextBackupSaved});
    }

    // Closing the window while the restore restarts the modules: it stops, no template goes
    // out, no outcome is shown, and the window closes, logs and saves.
    void closeDuringARestoreStopsIt()
    {
        SimWindow w("close-restore");
        ScriptedPrompts& prompts = w.bench.prompts;
        const std::string path = w.Path("unit.bin");
        prompts.fileAnswers = {path};
        QVERIFY(w.RunToEnd(kCommandBackup));
        const std::size_t templatesBefore = w.sim.Installation()->Commands().TemplateWrites().size();
        prompts.messages.clear();

        prompts.fileAnswers = {path};
        prompts.yesNoAnswers = {true};
        bool closeAsked = false;
        auto* bar = Control<QProgressBar>(*w.dlg, ids::kProgress);
        connect(bar, &QProgressBar::valueChanged, bar, [&](int value) {
            if (value == 51 && !closeAsked) {
                closeAsked = true;
                // Held at its next write to the bus, the restore cannot run past the close.
                w.converter.Stall();
                QTimer::singleShot(1, w.dlg, [&] { w.dlg->close(); });
            }
        });
        // Once the window has asked and told the restore to stop, the converter lets go.
        QTimer release;
        connect(&release, &QTimer::timeout, &release, [&] {
            if (std::find(prompts.questions.begin(), prompts.questions.end(), kTextCloseWhileRunning) !=
                prompts.questions.end()) {
                w.converter.Release();
            }
        });
        release.start(1);
        QSignalSpy ended(w.dlg, &CModuleUpdate2Dlg::operationEnded);
        w.dlg->CommandAction(kCommandRestore)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!w.dlg->isVisible(), kRunTimeoutMs);
        QVERIFY(closeAsked);
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.first().first().toBool(), false);
        QVERIFY(!w.dlg->model().Busy());
        QCOMPARE(prompts.questions.back(), kTextCloseWhileRunning);
        // No outcome in front of a user who asked to stop, and no template went out.
        QVERIFY(prompts.messages.empty());
        QCOMPARE(w.sim.Installation()->Commands().TemplateWrites().size(), templatesBefore);
        QVERIFY(w.bench.ReadFile("UpdateLog.txt").ends_with(LoadUiString(kTextProgramClosed)));
    }
    void saveDialogAsksBeforeOverwriting_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("replace") << true;
        QTest::newRow("keep") << false;
    }

    // The program's own prompts: a name typed without its extension gets "bin", and an
    // existing file is replaced only when the user says so.
    void saveDialogAsksBeforeOverwriting()
    {
        QFETCH(bool, replace);
        WindowBench bench("overwrite");
        const std::filesystem::path existing = bench.folder() / "unit.bin";
        std::ofstream(existing) << "kept";
        MessageBoxPrompts prompts;
        QString question;
        bool typed = false;
        QTimer driver;
        connect(&driver, &QTimer::timeout, &driver, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                question = box->text();
                box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
            } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                if (!typed) {
                    typed = true;
                    dialog->setDirectory(QString::fromStdString(bench.folder().string()));
                    dialog->selectFile(QStringLiteral("unit"));
                    // As the Save button does; from a timer of its own, so that this one
                    // can answer the question that comes.
                    QTimer::singleShot(1, dialog, [dialog] { static_cast<QDialog*>(dialog)->accept(); });
                } else if (!question.isEmpty()) {
                    dialog->reject();
                }
            }
        });
        driver.start(5);
        const std::optional<std::string> chosen =
            prompts.ChooseSaveFile(nullptr, {"Save backup file", "bin", "bin Files (*.bin);;All Files (*.*)"});
        driver.stop();
        QVERIFY2(question.contains("unit.bin"), qPrintable(question));
        if (replace) {
            QCOMPARE(chosen, std::optional<std::string>(existing.string()));
        } else {
            QVERIFY(!chosen.has_value());
        }
    }
};

}  // namespace quorfw::test

QTEST_MAIN(quorfw::test::UserDataWindowTest)
#include "UserDataWindowTest.moc"
