/*
 * Exercises the main update window, CModuleUpdate2Dlg, end to end through the WindowBench fixture.
 * The fixture provides the simulated installation and converters, stored settings, a package
 * folder and a recorder of every prompt shown. Each test builds its own bench, opens the window,
 * triggers toolbar commands through CommandAction and waits for runs with RunToEnd. It then checks
 * grid cells, selectors, the status panes "pane0" and "pane1", the recorded prompts and the files
 * written. Controls are found by an objectName equal to their numeric control id. Interruptions
 * during a run are injected from the stepsShown signal through zero-delay timers. Those timers
 * fire only after the signal handler has returned.
 */
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "model/MainCommands.h"
#include "base/UiStringIds.h"
#include "sitebook/SiteBook.h"
#include "gui/COptionDlg.h"
#include "gui/ControlIds.h"
#include "gui/GuiText.h"
#include "bus/TtyTransport.h"
#include "sim/InstallationFile.h"
#include "tests/gui/WindowFixture.h"

namespace quorfw::test {

namespace {

namespace ids = controlid::window;

// Upper bound for the QTRY waits on the window hiding. QTRY polls while processing events, so it
// returns as soon as the condition holds and does not wait the full 60000 ms.
constexpr int kRunTimeoutMs = 60000;

// The cells of a grid row, by control id (the unit row has no version text cell).
std::vector<int> RowCells(const ids::GridRowIds& row)
{
    // Serial, version, available and state are always present. A name id of 0 means the row has no
    // such cell, so it is skipped instead of being looked up as control "0".
    std::vector<int> cells{row.serial, row.version, row.available, row.state};
    if (row.name != 0) {
        cells.push_back(row.name);
    }
    return cells;
}

// A missing cell yields a "<missing id>" text instead of a null dereference. A QCOMPARE failure
// then names the absent id, and an isEmpty check on a missing cell fails rather than passes.
QString Cell(CModuleUpdate2Dlg& dlg, int id)
{
    auto* cell = dlg.findChild<QLineEdit*>(QString::number(id));
    return cell != nullptr ? cell->text() : QStringLiteral("<missing %1>").arg(id);
}

// A missing cell counts as hidden. isVisible is true only if the cell and all its ancestors are
// shown.
bool CellVisible(CModuleUpdate2Dlg& dlg, int id)
{
    auto* cell = dlg.findChild<QLineEdit*>(QString::number(id));
    return cell != nullptr && cell->isVisible();
}

// Returns null when no combo box carries that id as its objectName.
QComboBox* Selector(CModuleUpdate2Dlg& dlg, int id)
{
    return dlg.findChild<QComboBox*>(QString::number(id));
}

// The action is dereferenced directly, so the command must be one the window registered.
bool Enabled(CModuleUpdate2Dlg& dlg, std::uint32_t command)
{
    return dlg.CommandAction(command)->isEnabled();
}

// The bench's converter serving an installation file of data/.
void ServeDataFile(WindowBench& bench, const char* file)
{
    // The data folder is taken from QUORFW_SOURCE_DIR. If the variable is unset, it falls back to
    // the current directory.
    const char* source = std::getenv("QUORFW_SOURCE_DIR");
    std::string error;
    const auto config =
        InstallationFile::Load(std::filesystem::path(source != nullptr ? source : ".") / "data" / file, error);
    // A file that cannot be loaded ends the whole test binary through qFatal, with the file name
    // and the loader's error text.
    if (!config) {
        qFatal("%s: %s", file, error.c_str());
    }
    // The loaded configuration is handed to the bench and then served on the bench's hub. A false
    // return from ServeOn also ends the binary.
    bench.Replace(*config, 7);
    if (!bench.ServeOn(bench.hub)) {
        qFatal("the simulated converter cannot be replaced");
    }
}

// The name of the icon in front of a state cell: the restart check it shows, if any.
QString StateIcon(CModuleUpdate2Dlg& dlg, int id)
{
    // The icon is the first action attached to the line edit, identified by its objectName. A
    // missing cell or a cell without actions gives an empty string, which is what a state without
    // a restart check must show.
    auto* cell = dlg.findChild<QLineEdit*>(QString::number(id));
    return cell != nullptr && !cell->actions().isEmpty() ? cell->actions().constFirst()->objectName() : QString();
}

}  // namespace

// QTest runs the private slots in declaration order. A slot ending in _data supplies the rows for
// the test slot of the same name, which then runs once per row.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Every UiText and LoadUiString comparison below depends on the built-in English texts being
    // in use, so this must succeed before any test runs.
    void initTestCase() { QVERIFY(UseBuiltEnglishTexts()); }

    void startShowsEveryControlAndTheReminder()
    {
        WindowBench bench("start");
        // With the key removed, the window sees no earlier update.
        bench.settings.Remove(kSettingLastUpdate);
        CModuleUpdate2Dlg& dlg = bench.Open();

        // Collects the ids of the unit row and of each scanned module row, and finally the
        // description field. These must all exist as line edits from the moment the window opens,
        // before any scan.
        std::vector<int> cells = RowCells(ids::kUnitRow);
        for (int row = 0; row < kScannedModuleRows; ++row) {
            const std::vector<int> rowCells = RowCells(ids::kModuleRows[static_cast<std::size_t>(row)]);
            cells.insert(cells.end(), rowCells.begin(), rowCells.end());
        }
        cells.push_back(ids::kDescription);
        for (int id : cells) {
            // The failure message carries the id, so the missing control is named.
            QVERIFY2(dlg.findChild<QLineEdit*>(QString::number(id)) != nullptr, qPrintable(QString::number(id)));
        }
        // Rows 4-7 exist, are empty and never shown.
        for (int row = kScannedModuleRows; row < kModuleRowCount; ++row) {
            for (int id : RowCells(ids::kModuleRows[static_cast<std::size_t>(row)])) {
                // The unscanned rows must both be empty and be hidden.
                QVERIFY2(Cell(dlg, id).isEmpty() && !CellVisible(dlg, id), qPrintable(QString::number(id)));
            }
        }
        // Pairs each column or converter label with the text id it must show.
        const std::pair<int, std::uint32_t> labels[] = {{ids::kConverterLabel, kTextConverterLabel},
                                                        {ids::kSerialLabel, kTextSerialColumn},
                                                        {ids::kVersionLabel, kTextVersionColumn},
                                                        {ids::kAvailableLabel, kTextAvailableColumn},
                                                        {ids::kUpdateLabel, kTextUpdateColumn}};
        for (const auto& [id, text] : labels) {
            QCOMPARE(dlg.findChild<QLabel*>(QString::number(id))->text(), UiText(text));
        }
        // The progress bar runs from 0 to 100.
        QCOMPARE(Control<QProgressBar>(dlg, ids::kProgress)->maximum(), 100);
        // The info button stays disabled until a scan has chosen a package.
        QVERIFY(!Control<QPushButton>(dlg, ids::kInfoButton)->isEnabled());

        // Twelve buttons in toolbar order with their texts and tool tips.
        const QList<QAction*> actions = Control<QToolBar>(dlg, ids::kToolBar)->actions();
        QCOMPARE(actions.size(), 12);
        // Expected objectNames of the toolbar actions, in toolbar order.
        const std::uint32_t order[] = {1066, 1067, 3776, 3777, 3778, 32780, 3779, 32781, 32782, 32783, 32784, 32785};
        for (std::size_t i = 0; i < 12; ++i) {
            QCOMPARE(actions[static_cast<qsizetype>(i)]->objectName(), QString::number(order[i]));
            // kToolbarCommands is indexed by toolbar position, so table entry i must belong to the
            // i-th button.
            QCOMPARE(actions[static_cast<qsizetype>(i)]->text(), UiText(kToolbarCommands[i].textId));
            QVERIFY(!actions[static_cast<qsizetype>(i)]->toolTip().isEmpty());
        }

        // The bench's default converter list holds one entry, "sim", and it is selected.
        QCOMPARE(Selector(dlg, ids::kConverterSelector)->count(), 1);
        QCOMPARE(Selector(dlg, ids::kConverterSelector)->currentText(), QStringLiteral("sim"));
        // No packages are listed before a scan.
        QCOMPARE(Selector(dlg, ids::kPackageSelector)->count(), 0);
        // "LastUpdate" is absent and there is no package: a fresh installation, greeted by the
        // welcome alone (download, another folder, later), without the reminder box or a check
        // on top. "ShowDownload" is 1 now all the same.
        QVERIFY(bench.prompts.messages.empty());
        // Exactly one choice box is shown, the welcome, and it offers three choices.
        QCOMPARE(bench.prompts.choiceBoxes, std::vector<std::uint32_t>{kTextWelcome});
        QCOMPARE(bench.prompts.choices.front().size(), std::size_t{3});
        QVERIFY(!dlg.OptionsDialog().RunGoing());
        // Reading with default 0 tells an absent key apart from the stored 1.
        QCOMPARE(bench.settings.ReadInt(kSettingShowDownload, 0), 1);
        QVERIFY(Enabled(dlg, kCommandScan) && Enabled(dlg, kCommandExit));
        QVERIFY(!Enabled(dlg, kCommandUpdate));
    }

    void scanThenUpdateTheSimulatedInstallation()
    {
        WindowBench bench("scan-update");
        // Two packages fit the installation. The third names articles without the keypad's, so
        // after the scan the selector must list two.
        QVERIFY(bench.AddPackage("a.qup", InstallationPackageManifest("Fits", kNewerVersions)));
        QVERIFY(bench.AddPackage("b.qup", InstallationPackageManifest("Fits too", kNewerVersions)));
        // Misses the keypad's article: not listed.
        QVERIFY(bench.AddPackage("c.qup",
                                 InstallationPackageManifest("No keypad", kNewerVersions, "100301 200501 200601")));
        CModuleUpdate2Dlg& dlg = bench.Open();

        // The scan must run to its end and report success.
        QVERIFY(RunToEnd(dlg, kCommandScan));
        auto* pane0 = dlg.findChild<QLabel*>("pane0");
        // Four stations were found: the unit and module rows 0 to 2.
        QCOMPARE(pane0->text(), QString::fromStdString(FormatUiString(kTextScanEnded, 4)));
        // Unit row, then module rows 0-2 as found; row 3 stays hidden.
        QCOMPARE(Cell(dlg, ids::kUnitRow.serial), QStringLiteral("10030100001234"));
        QCOMPARE(Cell(dlg, ids::kUnitRow.version), QStringLiteral("2.5.3.10"));
        QCOMPARE(Cell(dlg, ids::kUnitRow.available), QStringLiteral("2.5.4.0"));
        QCOMPARE(Cell(dlg, ids::kUnitRow.state), UiText(kTextUpdateOffered));
        QCOMPARE(Cell(dlg, ids::kModuleRows[0].serial), QStringLiteral("20050100005678"));
        QCOMPARE(Cell(dlg, ids::kModuleRows[0].version), QStringLiteral("6.4.9.1"));
        QCOMPARE(Cell(dlg, ids::kModuleRows[0].available), QStringLiteral("6.4.10.0"));
        QCOMPARE(Cell(dlg, ids::kModuleRows[0].state), UiText(kTextUpdateOffered));
        QCOMPARE(Cell(dlg, ids::kModuleRows[1].serial), QStringLiteral("20060100009012"));
        QCOMPARE(Cell(dlg, ids::kModuleRows[2].serial), QStringLiteral("30070100003456"));
        QCOMPARE(Cell(dlg, ids::kModuleRows[2].state), UiText(kTextUpdateNotOffered));
        QVERIFY(CellVisible(dlg, ids::kUnitRow.serial) && CellVisible(dlg, ids::kModuleRows[2].serial) &&
                CellVisible(dlg, ids::kModuleRows[2].state));
        QVERIFY(!CellVisible(dlg, ids::kModuleRows[3].serial));
        QComboBox* packages = Selector(dlg, ids::kPackageSelector);
        QCOMPARE(packages->count(), 2);
        // With two entries, index 1 is the last one.
        QCOMPARE(packages->currentIndex(), 1);
        // The last entry is chosen; the item data is the package's index in the list.
        const int itemData = packages->currentData().toInt();
        // The item data indexes dlg.model().packages, which also holds packages the selector does
        // not list. It is therefore checked against the model's name instead of being assumed
        // equal to the combo position.
        QVERIFY(itemData >= 0);
        QCOMPARE(dlg.model().packages[static_cast<std::size_t>(itemData)].GetName(),
                 packages->currentText().toStdString());
        // The description field is expected to show the chosen package's name followed by "
        // title".
        QCOMPARE(Control<QLineEdit>(dlg, ids::kDescription)->text(), packages->currentText() + " title");
        QVERIFY(packages->isEnabled() && Selector(dlg, ids::kConverterSelector)->isEnabled());
        QVERIFY(Control<QPushButton>(dlg, ids::kInfoButton)->isEnabled());
        QVERIFY(Enabled(dlg, kCommandUpdate));
        // Every command is wired; this installation has no type-9 unit and no 932455 scanner.
        QVERIFY(Enabled(dlg, kCommandOptions) && Enabled(dlg, kCommandBackup) && Enabled(dlg, kCommandRestore) &&
                Enabled(dlg, kCommandExport));
        // Both commands stay disabled because the simulated installation lacks the station each
        // one needs.
        QVERIFY(!Enabled(dlg, kCommandWiegand) && !Enabled(dlg, kCommandDeviceFirmware));

        // Records each stepsShown(done, total) emission so the whole sequence can be compared.
        QSignalSpy steps(&dlg, &CModuleUpdate2Dlg::stepsShown);
        QVERIFY(RunToEnd(dlg, kCommandUpdate));
        std::vector<std::pair<int, int>> shown;
        for (const QList<QVariant>& step : steps) {
            shown.emplace_back(step[0].toInt(), step[1].toInt());
        }
        // Seven emissions against a total of 5, with step 3 reported twice. The repeat is part of
        // the expected sequence, so the comparison is exact.
        const std::vector<std::pair<int, int>> expected = {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {3, 5}, {4, 5}, {5, 5}};
        QCOMPARE(shown, expected);
        QCOMPARE(dlg.findChild<QLabel*>("pane1")->text(), QStringLiteral("Step 5 of 5"));
        // Only the update confirmation was asked.
        QCOMPARE(bench.prompts.questions, std::vector<std::uint32_t>{kTextUpdateConfirm});
        QVERIFY(bench.prompts.Shown(kTextUpdateDone));
        // The stations came back with the new versions.
        QCOMPARE(Cell(dlg, ids::kUnitRow.version), QStringLiteral("2.5.4.0"));
        QCOMPARE(Cell(dlg, ids::kModuleRows[0].version), QStringLiteral("6.4.10.0"));
        QCOMPARE(Cell(dlg, ids::kUnitRow.state), UiText(kTextStateVerified));
        QCOMPARE(Cell(dlg, ids::kModuleRows[0].state), UiText(kTextStateVerified));
        QCOMPARE(Cell(dlg, ids::kModuleRows[1].state), UiText(kTextStateVerified));
        QCOMPARE(StateIcon(dlg, ids::kModuleRows[1].state), QStringLiteral("verified"));
        QCOMPARE(Cell(dlg, ids::kModuleRows[2].state), UiText(kTextUpdateNotOffered));
        // The progress bar is reset to 0 after the run.
        QCOMPARE(Control<QProgressBar>(dlg, ids::kProgress)->value(), 0);
        QVERIFY(Enabled(dlg, kCommandScan));
        // What the restart wait found, not the last "Programming ..." line.
        QCOMPARE(pane0->text(), QString::fromStdString(FormatUiString(kTextRestartWaitEnded, 3, 3)));
        QVERIFY(!dlg.model().UpdateProgramming());
    }

    // Backup during an update's programming asks first (default No); No leaves the update
    // going to its verified end and starts nothing. (Yes: UserDataWindowTest.)
    void backupDuringAnUpdateAnsweredNo()
    {
        WindowBench bench("backup-no");
        QVERIFY(bench.AddPackage("a.qup", InstallationPackageManifest("Fits", kNewerVersions)));
        CModuleUpdate2Dlg& dlg = bench.Open();
        QVERIFY(RunToEnd(dlg, kCommandScan));
        bench.prompts.messages.clear();
        bench.prompts.fileAnswers = {bench.folder().string() + "/unit.bin"};
        bool pressed = false;
        bool programming = false;
        // The first time step 1 is shown, the test records whether programming is under way and
        // presses Backup. The zero-delay timer makes the trigger run from the event loop after
        // this handler returns, while the update keeps going. The pressed flag keeps a repeated
        // step from pressing twice.
        connect(&dlg, &CModuleUpdate2Dlg::stepsShown, &dlg, [&](int done, int) {
            if (done == 1 && !pressed) {
                pressed = true;
                programming = dlg.model().UpdateProgramming();
                QTimer::singleShot(0, &dlg, [&] { dlg.CommandAction(kCommandBackup)->trigger(); });
            }
        });
        QSignalSpy ended(&dlg, &CModuleUpdate2Dlg::operationEnded);
        QVERIFY(RunToEnd(dlg, kCommandUpdate));
        QVERIFY(pressed && programming);
        // The second question is the one Backup asks about stopping the update.
        QCOMPARE(bench.prompts.questions, (std::vector<std::uint32_t>{kTextUpdateConfirm, kTextStopUpdateQuestion}));
        QVERIFY(bench.prompts.fileRequests.empty());
        // A single end means Backup started no operation of its own.
        QCOMPARE(ended.size(), 1);
        QCOMPARE(bench.prompts.messages, std::vector<std::uint32_t>{kTextUpdateDone});
        // Every programmed station came back with the new version.
        const std::pair<int, ids::GridRowIds> programmed[] = {{kUnitRow, ids::kUnitRow},
                                                              {0, ids::kModuleRows[0]},
                                                              {1, ids::kModuleRows[1]}};
        for (const auto& [row, cells] : programmed) {
            // The model's restart check and the shown state must agree for each programmed
            // station.
            QVERIFY(dlg.model().Cells(row).restartCheck == RestartCheck::Verified);
            QCOMPARE(Cell(dlg, cells.state), UiText(kTextStateVerified));
        }
        QVERIFY(!std::filesystem::exists(bench.folder() / "unit.bin"));
    }

    void scanWithoutAConverterSaysSo()
    {
        WindowBench bench("no-converter");
        // An empty converter list leaves the selector without a current entry, index -1.
        ListedConverters none({});
        CModuleUpdate2Dlg& dlg = bench.Open(&none);
        QCOMPARE(Selector(dlg, ids::kConverterSelector)->currentIndex(), -1);
        // The trigger is handled synchronously, so the checks can follow straight away without
        // waiting.
        dlg.CommandAction(kCommandScan)->trigger();
        QVERIFY(!dlg.OperationRunning());
        QCOMPARE(bench.prompts.messages, std::vector<std::uint32_t>{kTextNoConverter});
        QCOMPARE(dlg.findChild<QLabel*>("pane0")->text(), UiText(kTextNoConverter));
        QVERIFY(Enabled(dlg, kCommandScan));
    }

    // A converter that does not open starts nothing; the window tells the converter's own
    // reason, the rate and where the rate was set, in the status bar and a message.
    void converterThatDoesNotOpenSaysWhy_data()
    {
        // The expected message id and the substrings its text must contain follow.
        QTest::addColumn<QString>("baudRateLine");  // empty: no baud-rate file
        QTest::addColumn<uint>("message");
        QTest::addColumn<QStringList>("says");
        // With no rate file, the text must give the ttyUSB0 reason and the default rate 115200.
        QTest::newRow("not a serial device, default rate") << QString() << uint{kTextConverterNotOpenedDefaultRate}
                                                           << QStringList{"ttyUSB0: not a serial device", "115200"};
        // An unsupported rate read from the file must be named with its value and with the file it
        // came from.
        QTest::newRow("rate from the file not supported")
            << QStringLiteral("12345\n") << uint{kTextConverterNotOpenedRateFromFile}
            << QStringList{"the baud rate 12345 is not supported", "12345 baud", "no-baud-rate-file"};
    }

    void converterThatDoesNotOpenSaysWhy()
    {
        QFETCH(QString, baudRateLine);
        QFETCH(uint, message);
        QFETCH(QStringList, says);
        WindowBench bench("converter-fails");
        // A device folder whose ttyUSB0 is a plain file: listed like a converter, not a tty.
        const std::filesystem::path dev = bench.folder() / "dev";
        std::filesystem::create_directories(dev);
        // Writes one character so that a plain file, not a device, stands at ttyUSB0.
        std::ofstream(dev / "ttyUSB0") << "x";
        if (!baudRateLine.isEmpty()) {
            // The rate file is created only for rows that give a line.
            std::ofstream(bench.folder() / "no-baud-rate-file") << baudRateLine.toStdString();
        }
        // Registers a tty transport that lists converters from the bench's dev folder and uses the
        // bench clock.
        QVERIFY(bench.hub.Register(ConverterHub::Kind::Tty, std::make_unique<TtyTransport>(bench.clock, dev)));
        (void)bench.settings.WriteString(kSettingConverter, "tty:" + (dev / "ttyUSB0").string());
        CModuleUpdate2Dlg& dlg = bench.Open();
        QCOMPARE(Selector(dlg, ids::kConverterSelector)->currentIndex(), 0);

        dlg.CommandAction(kCommandScan)->trigger();
        QVERIFY(!dlg.OperationRunning());
        QCOMPARE(bench.prompts.messages, std::vector<std::uint32_t>{message});
        QCOMPARE(bench.prompts.messageLooks, std::vector<MessageLook>{MessageLook::Error});
        // at(0) requires that a message text was recorded.
        const QString text = QString::fromStdString(bench.prompts.messageTexts.at(0));
        for (const QString& part : says) {
            QVERIFY2(text.contains(part), qPrintable(text));
        }
        // The status pane shows exactly the text of the message.
        QCOMPARE(dlg.findChild<QLabel*>("pane0")->text(), text);
        // The simulated installation received no request, so nothing went out on the bus.
        QVERIFY(bench.installation->Requests().empty());
        QVERIFY(Enabled(dlg, kCommandScan));
    }

    // A package folder that cannot be read is an error told with the OS error, not an
    // empty list; once it can be read again a reload says nothing.
    void unreadablePackageFolderSaysWhy()
    {
        WindowBench bench("folder-unreadable");
        // A file where the folder should be: the listing fails as an unreadable folder does,
        // also for root, whom no permission bit stops.
        const std::filesystem::path folder = bench.folder() / "packages";
        std::ofstream(folder) << "not a folder";
        (void)bench.settings.WriteString(kSettingPath, folder.string());
        CModuleUpdate2Dlg& dlg = bench.Open();
        QCOMPARE(bench.prompts.messages, std::vector<std::uint32_t>{kTextPackageFolderUnreadable});
        QCOMPARE(bench.prompts.messageLooks, std::vector<MessageLook>{MessageLook::Error});
        const std::string text = bench.prompts.messageTexts.at(0);
        // The expected OS text comes from the same error code, so the comparison follows the
        // platform's wording.
        const std::string osError = std::make_error_code(std::errc::not_a_directory).message();
        QVERIFY2(text.find(folder.string()) != std::string::npos && text.find(osError) != std::string::npos,
                 text.c_str());
        QCOMPARE(dlg.findChild<QLabel*>("pane0")->text(), QString::fromStdString(text));
        QVERIFY(dlg.model().packages.empty());

        // Replaces the file with a real folder holding one package.
        std::filesystem::remove(folder);
        std::filesystem::create_directory(folder);
        QVERIFY(bench.AddPackage("packages/a.qup", InstallationPackageManifest("Fits", kNewerVersions)));
        dlg.ReloadPackages();
        // The count stays at one: the successful reload added no message.
        QCOMPARE(bench.prompts.messages.size(), std::size_t{1});
        QCOMPARE(dlg.model().packages.size(), std::size_t{1});
    }

    // installation-outcomes.json: the unit comes back verified, scanner 5 refuses its settings,
    // scanner 6 restarts only after the 20 s wait, the keypad keeps its old firmware. Each
    // row says so itself, and the run does not claim success.
    void updateOutcomesAreReadableInTheRows()
    {
        WindowBench bench("outcomes");
        // Serves the installation described by the data file instead of the default one.
        ServeDataFile(bench, "installation-outcomes.json");
        // Offers one version per station: unit, then the three module rows.
        QVERIFY(bench.AddPackage("a.qup",
                                 InstallationPackageManifest("Fits", {"2.5.4.0", "6.4.10.0", "3.0.4.20", "1.2.1.0"})));
        CModuleUpdate2Dlg& dlg = bench.Open();
        QVERIFY(RunToEnd(dlg, kCommandScan));
        // Clears the scan's prompts so the checks below see only what the update produced.
        bench.prompts.messages.clear();
        bench.prompts.messageTexts.clear();
        bench.prompts.messageLooks.clear();

        // The update must end without success, because not all stations were verified.
        QVERIFY(!RunToEnd(dlg, kCommandUpdate));
        QCOMPARE(dlg.model().updateOutcome.programmed, 4);
        // Expected version, state text and icon name for each programmed row.
        const struct {
            ids::GridRowIds row;
            const char* version;
            QString state;
            const char* icon;
        } rows[] = {
            {ids::kUnitRow, "2.5.4.0", UiText(kTextStateVerified), "verified"},
            // It runs the new firmware, but did not take its settings back.
            {ids::kModuleRows[0], "6.4.10.0", UiText(kTextStateNotConfirmed), "not-confirmed"},
            {ids::kModuleRows[1], "3.0.4.19",
             QString::fromStdString(FormatUiString(kTextStateOtherVersion, "3.0.4.19")), "other-version"},
            {ids::kModuleRows[2], "1.2.0.5", QString::fromStdString(FormatUiString(kTextStateOtherVersion, "1.2.0.5")),
             "other-version"},
        };
        for (const auto& r : rows) {
            QCOMPARE(Cell(dlg, r.row.version), QString::fromLatin1(r.version));
            QCOMPARE(Cell(dlg, r.row.state), r.state);
            QCOMPARE(StateIcon(dlg, r.row.state), QString::fromLatin1(r.icon));
        }
        QCOMPARE(bench.prompts.messages, std::vector<std::uint32_t>{kTextUpdateNotAllVerified});
        QCOMPARE(bench.prompts.messageLooks.back(), MessageLook::Error);
        const std::string& message = bench.prompts.messageTexts.back();
        // Each station that was not verified is named by its serial, followed by " (".
        for (const char* named : {"20050100005678 (", "20060100009012 (", "30070100003456 ("}) {
            QVERIFY2(message.find(named) != std::string::npos, message.c_str());
        }
        // The verified unit is not named in the message.
        QVERIFY(message.find("10030100001234") == std::string::npos);
        // The update log says the same; the report holds the verified unit only.
        const std::string log = bench.ReadFile("UpdateLog.txt");
        QVERIFY(log.find(message) != std::string::npos);
        QVERIFY(log.find(LoadUiString(kTextUpdateDone)) == std::string::npos);
        const std::string report = bench.ReadFile("UpdateLog-Report.txt");
        QVERIFY2(report.find("<barcode>10030100001234</barcode>") != std::string::npos, report.c_str());
        // Exactly one newline: the report holds a single line, the verified unit.
        QCOMPARE(std::count(report.begin(), report.end(), '\n'), 1);

        // The next scan's states carry no icon of the run before.
        QVERIFY(RunToEnd(dlg, kCommandScan));
        QCOMPARE(StateIcon(dlg, ids::kUnitRow.state), QString());
    }

    // After a rescan that offers nothing, Update stays enabled, says that no station needs an
    // update and starts nothing: no question, no steps, no claim of success.
    void updateAfterARescanThatOffersNothing()
    {
        WindowBench bench("nothing");
        QVERIFY(bench.AddPackage("a.qup", InstallationPackageManifest("Fits", kNewerVersions)));
        CModuleUpdate2Dlg& dlg = bench.Open();
        QVERIFY(RunToEnd(dlg, kCommandScan));
        // Swaps the fitting package for one that offers exactly the versions the scan found, so no
        // station gets an offer.
        QVERIFY(std::filesystem::remove(bench.folder() / "a.qup"));
        QVERIFY(bench.AddPackage("b.qup",
                                 InstallationPackageManifest("Same", {"2.5.3.10", "6.4.9.1", "3.0.4.19", "1.2.0.5"})));
        // A reload empties the package selector, so a rescan is needed before Update can use the
        // new package.
        dlg.ReloadPackages();
        QVERIFY(RunToEnd(dlg, kCommandScan));
        QCOMPARE(Cell(dlg, ids::kModuleRows[0].state), UiText(kTextUpdateNotOffered));
        // Update stays enabled even though nothing is offered.
        QVERIFY(Enabled(dlg, kCommandUpdate));
        bench.prompts.messages.clear();
        bench.prompts.questions.clear();

        QSignalSpy steps(&dlg, &CModuleUpdate2Dlg::stepsShown);
        // The refusal is synchronous, so no run is left to wait for.
        dlg.CommandAction(kCommandUpdate)->trigger();
        QVERIFY(!dlg.OperationRunning());
        QCOMPARE(bench.prompts.messages, std::vector<std::uint32_t>{kTextNothingToUpdate});
        QVERIFY(bench.prompts.questions.empty());
        QCOMPARE(steps.size(), 0);
        // The step pane was never set to a "Step ..." text.
        QVERIFY(!dlg.findChild<QLabel*>("pane1")->text().contains("Step"));
        // The installation stays on display.
        QVERIFY(CellVisible(dlg, ids::kUnitRow.serial));
        QVERIFY(bench.ReadFile("UpdateLog.txt").find(LoadUiString(kTextUpdateDone)) == std::string::npos);
    }

    void closeDuringAnUpdateAnsweredNo()
    {
        WindowBench bench("close-no");
        QVERIFY(bench.AddPackage("a.qup", InstallationPackageManifest("Fits", kNewerVersions)));
        CModuleUpdate2Dlg& dlg = bench.Open();
        QVERIFY(RunToEnd(dlg, kCommandScan));
        bench.prompts.messages.clear();

        // Answers the close question No.
        bench.prompts.yesNoAnswers = {false};
        bool asked = false;
        connect(&dlg, &CModuleUpdate2Dlg::stepsShown, &dlg, [&](int done, int) {
            if (done == 1 && !asked) {
                asked = true;
                // Calls close from the event loop after the handler returns. The window asks
                // before closing while a run is going.
                QTimer::singleShot(0, &dlg, [&] { dlg.close(); });
            }
        });
        QVERIFY(RunToEnd(dlg, kCommandUpdate));
        QVERIFY(asked);
        QCOMPARE(bench.prompts.questions.back(), kTextCloseWhileRunning);
        // The answer No keeps the window open, and the update runs to its normal end.
        QVERIFY(dlg.isVisible());
        QCOMPARE(bench.prompts.messages, std::vector<std::uint32_t>{kTextUpdateDone});
        // The log holds no closing line.
        QVERIFY(bench.ReadFile("UpdateLog.txt").find(LoadUiString(kTextProgramClosed)) == std::string::npos);
    }

    void closeDuringAnUpdateAnsweredYes()
    {
        WindowBench bench("close-yes");
        QVERIFY(bench.AddPackage("a.qup", InstallationPackageManifest("Fits", kNewerVersions)));
        CModuleUpdate2Dlg& dlg = bench.Open();
        QVERIFY(RunToEnd(dlg, kCommandScan));
        bench.prompts.messages.clear();
        (void)bench.settings.WriteInt(kSettingUsb, 7);

        // The run stops, the window closes, logs and saves; the stopped run's failure is
        // not put in front of a user who asked to stop.
        bench.prompts.yesNoAnswers = {true};
        QSignalSpy ended(&dlg, &CModuleUpdate2Dlg::operationEnded);
        std::vector<int> steps;
        connect(&dlg, &CModuleUpdate2Dlg::stepsShown, &dlg, [&](int done, int) {
            steps.push_back(done);
            if (done == 1) {
                QTimer::singleShot(0, &dlg, [&] { dlg.close(); });
            }
        });
        // Triggered directly instead of through RunToEnd, because the window closes mid-run. The
        // QTRY loop then waits for it to hide.
        dlg.CommandAction(kCommandUpdate)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.isVisible(), kRunTimeoutMs);
        QCOMPARE(ended.size(), 1);
        // The only operationEnded carries false as its first argument: the run did not succeed.
        QCOMPARE(ended.first().first().toBool(), false);
        QVERIFY(!dlg.model().Busy());
        // A full run emits seven steps (see the scan-and-update test), so fewer means it was
        // stopped.
        QVERIFY(steps.size() < 7);  // stopped before the end
        QCOMPARE(bench.prompts.questions.back(), kTextCloseWhileRunning);
        QVERIFY(bench.prompts.messages.empty());
        const std::string log = bench.ReadFile("UpdateLog.txt");
        QVERIFY(log.ends_with(LoadUiString(kTextProgramClosed)));
        QVERIFY(log.find(LoadUiString(kTextUpdateDone)) == std::string::npos);
        // Default 7 equals the written value, so this passes only if the close saved 0.
        QCOMPARE(bench.settings.ReadInt(kSettingUsb, 7), 0);
        // The package path is saved with a trailing slash.
        QCOMPARE(bench.settings.ReadString(kSettingPath, ""), bench.folder().string() + "/");
    }

    // SIGINT, SIGTERM and SIGHUP reach the window as this close: the run stops the
    // cooperative way as after a Yes, but nobody is asked.
    void closeFromOutsideDuringAnUpdateStopsItWithoutAsking()
    {
        WindowBench bench("close-outside");
        QVERIFY(bench.AddPackage("a.qup", InstallationPackageManifest("Fits", kNewerVersions)));
        CModuleUpdate2Dlg& dlg = bench.Open();
        QVERIFY(RunToEnd(dlg, kCommandScan));
        bench.prompts.messages.clear();

        QSignalSpy ended(&dlg, &CModuleUpdate2Dlg::operationEnded);
        std::vector<int> steps;
        connect(&dlg, &CModuleUpdate2Dlg::stepsShown, &dlg, [&](int done, int) {
            steps.push_back(done);
            if (done == 1) {
                // Closes the way an outside signal does, with no question asked.
                QTimer::singleShot(0, &dlg, [&] { dlg.CloseWithoutAsking(); });
            }
        });
        dlg.CommandAction(kCommandUpdate)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.isVisible(), kRunTimeoutMs);
        QCOMPARE(ended.size(), 1);
        QVERIFY(!dlg.model().Busy());
        QVERIFY(steps.size() < 7);
        // Only the update confirmation was asked, not the close question.
        QCOMPARE(bench.prompts.questions, std::vector<std::uint32_t>{kTextUpdateConfirm});
        QVERIFY(bench.prompts.messages.empty());
        QVERIFY(bench.ReadFile("UpdateLog.txt").ends_with(LoadUiString(kTextProgramClosed)));
    }

    // A full disk (the log a link to /dev/full): the status bar and a message say so, once
    // for the file however many lines failed; the scan itself is not undone.
    void aLogThatCannotBeWrittenIsToldAfterTheRun()
    {
        WindowBench bench("log-not-written");
        QVERIFY(bench.AddPackage("a.qup", InstallationPackageManifest("Fits", kNewerVersions)));
        // Each write to the log goes to /dev/full and fails with "No space left on device".
        std::filesystem::create_symlink("/dev/full", bench.folder() / "UpdateLog.txt");
        CModuleUpdate2Dlg& dlg = bench.Open();
        QVERIFY(RunToEnd(dlg, kCommandScan));

        const std::string reason =
            "cannot write " + (bench.folder() / "UpdateLog.txt").string() + ": No space left on device";
        const std::string told = FormatUiString(kTextFileNotWritten, reason);
        // Many lines failed, but the failure is told once.
        QCOMPARE(std::count(bench.prompts.messages.begin(), bench.prompts.messages.end(), kTextFileNotWritten), 1);
        QCOMPARE(bench.prompts.messageTexts.back(), told);
        QCOMPARE(bench.prompts.messageLooks.back(), MessageLook::Error);
        QCOMPARE(dlg.findChild<QLabel*>("pane0")->text(), QString::fromStdString(told));
        // The scan's result stands: the package is still listed.
        QCOMPARE(Selector(dlg, ids::kPackageSelector)->count(), 1);
    }

    void storedConverter_data()
    {
        // id is the stored converter id (empty: none stored); usb is the stored index; selected
        // and text are the expected selection.
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("usb");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("text");
        // No id is stored and index 1 is in range, so the second entry, FT2, is chosen.
        QTest::newRow("second of two") << "" << 1 << 1 << "930105FT2";
        // FT2 was the only converter (index 0); now FT1 is plugged in too and listed first.
        QTest::newRow("by id, another listed first") << "FT2" << 0 << 1 << "930105FT2";
        // FT7 is not listed, so the stored index 0 decides.
        QTest::newRow("id gone, by index") << "FT7" << 0 << 0 << "930105FT1";
        // Index 2 is past the two entries, so the first is chosen. The same happens for the
        // negative index in the next row.
        QTest::newRow("beyond the list: the first") << "" << 2 << 0 << "930105FT1";
        QTest::newRow("negative: the first") << "" << -3 << 0 << "930105FT1";
    }

    void storedConverter()
    {
        QFETCH(QString, id);
        QFETCH(int, usb);
        QFETCH(int, selected);
        QFETCH(QString, text);
        WindowBench bench("usb");
        // Two converters, FT1 listed first. Their selector texts carry a six-character prefix
        // before the id.
        ListedConverters converters({"FT1", "FT2"});
        (void)bench.settings.WriteInt(kSettingUsb, usb);
        if (!id.isEmpty()) {
            (void)bench.settings.WriteString(kSettingConverter, id.toStdString());
        }
        CModuleUpdate2Dlg& dlg = bench.Open(&converters);
        QComboBox* selector = Selector(dlg, ids::kConverterSelector);
        QCOMPARE(selector->count(), 2);
        QCOMPARE(selector->itemText(0), QStringLiteral("930105FT1"));
        QCOMPARE(selector->currentIndex(), selected);
        QCOMPARE(selector->currentText(), text);
        // The model's converter index must match the selector.
        QCOMPARE(dlg.model().converterIndex, selected);

        // Exit closes the window synchronously and saves the selection.
        dlg.CommandAction(kCommandExit)->trigger();
        QVERIFY(!dlg.isVisible());
        // Default 99 makes an absent key fail.
        QCOMPARE(bench.settings.ReadInt(kSettingUsb, 99), selected);
        // The saved id is the selector text without its first six characters, for example
        // "930105FT2" gives "FT2".
        QCOMPARE(QString::fromStdString(bench.settings.ReadString(kSettingConverter, "")), text.mid(6));
        QVERIFY(bench.ReadFile("UpdateLog.txt").ends_with(LoadUiString(kTextProgramClosed)));
    }

    // The window's operations record in the site book it was given.
    void theSiteBookKeepsWhatTheWindowDid()
    {
        WindowBench bench("sitebook");
        // The site book lives in an SQLite file in the bench folder and uses the bench clock. It
        // must be handed to the bench before Open.
        auto book = std::make_shared<SiteBook>(bench.folder() / "sitebook.sqlite", bench.clock);
        bench.siteBook = book;
        (void)bench.settings.WriteString(kSettingUsername, "Ann");
        QVERIFY(bench.AddPackage("a.qup", InstallationPackageManifest("Fits", kNewerVersions)));
        CModuleUpdate2Dlg& dlg = bench.Open();
        QVERIFY(RunToEnd(dlg, kCommandScan));
        QVERIFY(RunToEnd(dlg, kCommandUpdate));

        std::string error;
        // An empty filter asks for the whole history. The later update comes first, at index 0,
        // and the scan at index 1.
        const auto history = book->History({}, error);
        QVERIFY2(history.has_value(), error.c_str());
        QCOMPARE(history->size(), std::size_t{2});
        QCOMPARE((*history)[1].record.kind, OperationKind::Scan);
        const OperationRecord& update = (*history)[0].record;
        QCOMPARE(update.kind, OperationKind::Update);
        QCOMPARE(update.outcome, OperationOutcome::Verified);
        QCOMPARE(update.technician, std::string("Ann"));
        // One entry for each of the three programmed stations.
        QCOMPARE(update.updates.size(), std::size_t{3});
        QCOMPARE((*history)[0].unitSerial, std::string("10030100001234"));
    }

    void reloadEmptiesTheSelectorUntilTheNextScan()
    {
        WindowBench bench("reload");
        QVERIFY(bench.AddPackage("a.qup", InstallationPackageManifest("Fits", kNewerVersions)));
        CModuleUpdate2Dlg& dlg = bench.Open();
        QVERIFY(RunToEnd(dlg, kCommandScan));
        QVERIFY(Enabled(dlg, kCommandUpdate));

        QVERIFY(bench.AddPackage("c.qup", InstallationPackageManifest("Newer", kNewerVersions)));
        dlg.ReloadPackages();
        // The reload empties the selector while the model holds both packages, and Update is
        // disabled until the next scan fills it again.
        QCOMPARE(Selector(dlg, ids::kPackageSelector)->count(), 0);
        QCOMPARE(dlg.model().packages.size(), std::size_t{2});
        QVERIFY(!Enabled(dlg, kCommandUpdate));

        QVERIFY(RunToEnd(dlg, kCommandScan));
        QCOMPARE(Selector(dlg, ids::kPackageSelector)->count(), 2);
        QVERIFY(Enabled(dlg, kCommandUpdate));
    }

    void toolbarButtonUnderTheMouseShowsItsFlyByText()
    {
        WindowBench bench("flyby");
        CModuleUpdate2Dlg& dlg = bench.Open();
        auto* pane0 = dlg.findChild<QLabel*>("pane0");
        QVERIFY(pane0 != nullptr);
        // Sets a step text that the fly-by text will cover.
        dlg.OnSetStatusText("Scanning the bus");

        // The button, not the action: entering it is what the mouse does.
        auto* button = Control<QToolBar>(dlg, ids::kToolBar)->findChild<QWidget*>(ControlName(kCommandBackup));
        QVERIFY(button != nullptr);
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(button, &enter);
        // Entry 7 of the toolbar table is expected to be the backup button's, and its tool tip
        // replaces the step text.
        QCOMPARE(pane0->text(), UiText(kToolbarCommands[7].toolTipId));
        // A step reported meanwhile is kept and shows once the mouse has left.
        dlg.OnSetStatusText("Reading the users");
        QCOMPARE(pane0->text(), UiText(kToolbarCommands[7].toolTipId));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(button, &leave);
        QCOMPARE(pane0->text(), QStringLiteral("Reading the users"));
    }

    void withoutADisplayItPointsToTheCommandLine()
    {
        // The built program is found through QUORFW_BINARY_DIR.
        const char* binary = std::getenv("QUORFW_BINARY_DIR");
        QProcess program;
        // The child gets an environment holding only HOME, so it sees no display variable at all.
        QProcessEnvironment env;
        // HOME points at the temp directory, so anything the program writes under HOME lands
        // there.
        env.insert("HOME", QString::fromStdString(std::filesystem::temp_directory_path().string()));
        program.setProcessEnvironment(env);
        program.start(QString::fromUtf8(binary) + "/bin/quorfwupdate", {"--simulate"});
        // The program must exit within 30 s.
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        // The program is expected to exit normally with code 2 and point to its help on stderr.
        QCOMPARE(program.exitCode(), 2);
        QVERIFY(program.readAllStandardError().contains("quorfwupdate help"));
    }
};

}  // namespace quorfw::test

// Creates the application object and runs the test slots.
QTEST_MAIN(quorfw::test::MainWindowTest)
#include "MainWindowTest.moc"
