#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <map>

#include "base/LocalDateTime.h"
#include "model/MainCommands.h"
#include "base/UiStringIds.h"
#include "gui/COptionDlg.h"
#include "gui/ControlIds.h"
#include "gui/GuiText.h"
#include "model/OptionChecks.h"
#include "model/StartupPlan.h"
#include "service/UpdateServiceClient.h"
#include "serviceformats/ProgramUpdateFile.h"
#include "tests/gui/WindowFixture.h"
#include "tests/service/ServiceTestSupport.h"

namespace quorfw::test {

namespace {

namespace ids = controlid::window;
namespace optionIds = controlid::options;
namespace buttons = controlid::buttons;

// A run against the local service takes about a second; the dialog looks every 500 ms.
constexpr int kRunTimeoutMs = 20000;

// A click on the box's indicator: a box is as wide as the dialog, and a click right of its
// text does not toggle it.
void ClickBox(COptionDlg& dlg, int id)
{
    QCheckBox* box = Control<QCheckBox>(dlg, id);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

bool Checked(COptionDlg& dlg, int id)
{
    return Control<QCheckBox>(dlg, id)->isChecked();
}

// A bench whose update service setting points at the given port and whose last update check
// is recent, so the window shows no reminder and does not open the options by itself.
void PointAtService(WindowBench& bench, int port)
{
    (void)bench.settings.WriteString("ServiceHost", "127.0.0.1:" + std::to_string(port));
    (void)bench.settings.WriteString(kSettingLastUpdate,
                                     FormatLocalDateTime(bench.clock.WallTime() - std::chrono::hours(24 * 5)));
}

COptionDlg& OpenOptions(CModuleUpdate2Dlg& window)
{
    window.CommandAction(kCommandOptions)->trigger();
    return window.OptionsDialog();
}

std::string PackageBytes(const std::string& manifest, const std::filesystem::path& folder)
{
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!BuildPackageFromManifest(manifest, folder, false, bytes, error)) {
        qWarning("%s", error.c_str());
    }
    return std::string(bytes.begin(), bytes.end());
}

// What the bar shows while the first half of a file of this size has come in.
int HalfPercent(std::size_t size)
{
    return static_cast<int>(100.0 * static_cast<double>(size / 2) / static_cast<double>(size));
}

}  // namespace

class OptionsDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(SetUpUiStrings(QUORFW_SOURCE_LANG_FOLDER, "en_US.UTF-8")); }

    void aFreshInstallationOpensItAtStartWithOnlyTheStartUpBoxChecked()
    {
        WindowBench bench("options-fresh");
        bench.settings.Remove(kSettingShowDownload);
        bench.settings.Remove(kSettingLastUpdate);
        // The welcome's first choice, the download, opens the dialog.
        bench.prompts.choiceAnswers.push_back(0);
        CModuleUpdate2Dlg& window = bench.Open();
        COptionDlg& dlg = window.OptionsDialog();
        QVERIFY(!dlg.isVisible());
        QTRY_VERIFY(dlg.isVisible());
        // The welcome was the only box: no reminder before it.
        QCOMPARE(bench.prompts.choiceBoxes, std::vector<std::uint32_t>{kTextWelcome});
        QVERIFY(bench.prompts.messages.empty());

        QCOMPARE(dlg.windowTitle(), UiText(kTextOptionsTitle));
        QCOMPARE(Control<QGroupBox>(dlg, optionIds::kProductLines)->title(), UiText(kTextProductLines));
        for (const OptionCheckBox& box : kOptionCheckBoxes) {
            QCheckBox* check = Control<QCheckBox>(dlg, box.controlId);
            QVERIFY2(check != nullptr, box.setting.data());
            QCOMPARE(check->text(), UiText(box.textId));
            QCOMPARE(check->isChecked(), box.controlId == 1070);
        }
        QCOMPARE(Control<QPushButton>(dlg, buttons::kOk)->text(), UiText(kTextOptionsOk));
        QVERIFY(Control<QPushButton>(dlg, buttons::kOk)->isEnabled());
        QCOMPARE(Control<QProgressBar>(dlg, optionIds::kProgress)->value(), 0);

        // Cancel before any run stores nothing.
        QTest::mouseClick(Control<QPushButton>(dlg, buttons::kCancel), Qt::LeftButton);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(!bench.settings.Contains("lna") && !bench.settings.Contains("lnc"));
    }

    void anUnreachableServiceIsToldTheTimeStoredAndTheBoxesKept()
    {
        WindowBench bench("options-unreachable");
        PointAtService(bench, ClosedLoopbackPort());
        CModuleUpdate2Dlg& window = bench.Open();
        COptionDlg& dlg = OpenOptions(window);
        QVERIFY(dlg.isVisible());

        // Line C among them: its state must come back from where it was stored. The bench
        // has the start-up box off.
        std::map<int, bool> expected;
        for (const OptionCheckBox& box : kOptionCheckBoxes) {
            expected[box.controlId] = Checked(dlg, box.controlId);
        }
        QVERIFY(!expected[1070]);
        for (int id : {1049, 1053, 1054, 1070}) {
            ClickBox(dlg, id);
            expected[id] = !expected[id];
        }
        QTest::mouseClick(Control<QPushButton>(dlg, buttons::kOk), Qt::LeftButton);
        QVERIFY(!Control<QPushButton>(dlg, buttons::kOk)->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.isVisible(), kRunTimeoutMs);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(bench.prompts.messages, std::vector<std::uint32_t>{kTextServiceUnreachable});
        QCOMPARE(bench.settings.ReadString(kSettingLastUpdate, ""), FormatLocalDateTime(bench.clock.WallTime()));

        OpenOptions(window);
        for (const OptionCheckBox& box : kOptionCheckBoxes) {
            QVERIFY2(Checked(dlg, box.controlId) == expected[box.controlId], box.setting.data());
        }
        QCOMPARE(bench.settings.ReadInt("lnc", -1), 1);
        QCOMPARE(bench.settings.ReadInt(kSettingShowDownload, -1), 1);
        dlg.reject();
    }

    void aRunShowsTheFilesPercentageTheOutcomeInOrderAndReloadsThePackages()
    {
        LocalService service;
        WindowBench bench("options-run");
        QVERIFY(bench.AddPackage("a.qup", InstallationPackageManifest("Fits", kNewerVersions)));
        const std::string fresh =
            PackageBytes(InstallationPackageManifest("Fresh", kNewerVersions), service.files.Path());
        QVERIFY(!fresh.empty());
        service.files.Write("fresh.qup", fresh);
        service.simulator.Offer("QCX", "fresh.qup");
        {
            std::ofstream program(bench.programFolder() / "quorfwupdate", std::ios::binary);
            program << "program 1";
        }
        service.files.Write("prog-2.upd", EncodeProgramUpdate({{"quorfwupdate", "program 2"}}));
        service.simulator.Offer("quorFWupdate", "prog-2.upd");
        PointAtService(bench, service.port);

        CModuleUpdate2Dlg& window = bench.Open();
        window.CommandAction(kCommandScan)->trigger();
        QSignalSpy ended(&window, &CModuleUpdate2Dlg::operationEnded);
        QVERIFY(ended.wait(kRunTimeoutMs));
        QComboBox* selector = Control<QComboBox>(window, ids::kPackageSelector);
        QCOMPARE(selector->count(), 1);
        QVERIFY(window.CommandAction(kCommandUpdate)->isEnabled());

        service.simulator.HoldFilesAtHalf(true);
        COptionDlg& dlg = OpenOptions(window);
        QProgressBar* bar = Control<QProgressBar>(dlg, optionIds::kProgress);
        QSignalSpy shown(bar, &QProgressBar::valueChanged);
        QTest::mouseClick(Control<QPushButton>(dlg, buttons::kOk), Qt::LeftButton);
        // Held in the middle of the package: the bar shows how much of it has come in.
        QTRY_COMPARE_WITH_TIMEOUT(bar->value(), HalfPercent(fresh.size()), kRunTimeoutMs);
        service.simulator.HoldFilesAtHalf(false);
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.isVisible(), kRunTimeoutMs);

        // Until the held half was shown: steps by one from 0 while the run talked to the
        // service, then the file's percentage, which never ran ahead of what had come in.
        std::vector<int> values;
        for (const QList<QVariant>& value : shown) {
            values.push_back(value.first().toInt());
        }
        const auto half = std::find(values.begin(), values.end(), HalfPercent(fresh.size()));
        QVERIFY(half != values.end());
        auto k = values.begin();
        for (int step = 1; k != half && *k == step; ++k, ++step) {
        }
        for (; k != half; ++k) {
            QVERIFY2(*k > 0 && *k < HalfPercent(fresh.size()), qPrintable(QString::number(*k)));
        }
        QCOMPARE(bench.prompts.messages, (std::vector<std::uint32_t>{kTextProgramUpdated, kTextPackagesDownloaded}));
        QCOMPARE(bench.ReadFile("program/quorfwupdate"), std::string("program 2"));

        // The window has reloaded its packages: the new one is listed, the selector is empty
        // and update waits for the next scan.
        QCOMPARE(window.model().packages.size(), std::size_t{2});
        bool listed = false;
        for (const UpdateFile& package : window.model().packages) {
            listed = listed || package.GetName() == "Fresh";
        }
        QVERIFY(listed);
        QCOMPARE(selector->count(), 0);
        QVERIFY(!window.CommandAction(kCommandUpdate)->isEnabled());
    }

    void theStartUpCheckRunsInTheBackgroundUnlessTheDialogIsChosen()
    {
        LocalService service;
        const std::string fresh =
            PackageBytes(InstallationPackageManifest("Fresh", kNewerVersions), service.files.Path());
        QVERIFY(!fresh.empty());
        service.files.Write("fresh.qup", fresh);
        service.simulator.Offer("QCX", "fresh.qup");
        {
            // Chosen: the dialog opens by itself, and nothing runs until its OK.
            WindowBench bench("options-startup-dialog");
            QVERIFY(bench.AddPackage("a.qup", InstallationPackageManifest("Fits", kNewerVersions)));
            PointAtService(bench, service.port);
            (void)bench.settings.WriteInt(kSettingShowDownload, 1);
            (void)bench.settings.WriteInt(kSettingStartupCheck, 1);
            CModuleUpdate2Dlg& window = bench.Open();
            QVERIFY(!window.OptionsDialog().RunGoing());
            QTRY_VERIFY(window.OptionsDialog().isVisible());
            window.OptionsDialog().reject();
        }
        // By default: no dialog and no box; the status bar follows the check, whose packages
        // are loaded and whose time is stored as a check made in the dialog is.
        WindowBench bench("options-startup-background");
        QVERIFY(bench.AddPackage("a.qup", InstallationPackageManifest("Fits", kNewerVersions)));
        PointAtService(bench, service.port);
        (void)bench.settings.WriteInt(kSettingShowDownload, 1);
        service.simulator.HoldFilesAtHalf(true);
        CModuleUpdate2Dlg& window = bench.Open();
        QLabel* pane = window.findChild<QLabel*>("pane0");
        QVERIFY(window.OptionsDialog().RunGoing());
        QCOMPARE(pane->text(), UiText(kTextStartupCheckRunning));
        service.simulator.HoldFilesAtHalf(false);
        QTRY_COMPARE_WITH_TIMEOUT(pane->text(), UiText(kTextStartupCheckNew), kRunTimeoutMs);
        QVERIFY(!window.OptionsDialog().isVisible());
        QVERIFY(bench.prompts.messages.empty());
        QCOMPARE(bench.ReadFile("fresh.qup"), fresh);
        QCOMPARE(window.model().packages.size(), std::size_t{2});
        QCOMPARE(bench.settings.ReadString(kSettingLastUpdate, ""), FormatLocalDateTime(bench.clock.WallTime()));
    }

    void cancelLeavesTheRunInTheBackgroundAndOkWaitsForIt()
    {
        LocalService service;
        WindowBench bench("options-cancel");
        service.files.Write("zq.qup", std::string(100'000, 'z'));
        service.simulator.Offer("ZQ", "zq.qup");
        PointAtService(bench, service.port);
        const std::string lastUpdate = bench.settings.ReadString(kSettingLastUpdate, "");
        CModuleUpdate2Dlg& window = bench.Open();
        QSignalSpy reloaded(&window.OptionsDialog(), &QDialog::accepted);

        service.simulator.HoldFilesAtHalf(true);
        COptionDlg& dlg = OpenOptions(window);
        QTest::mouseClick(Control<QPushButton>(dlg, buttons::kOk), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(Control<QProgressBar>(dlg, optionIds::kProgress)->value(), 50, kRunTimeoutMs);
        QTest::mouseClick(Control<QPushButton>(dlg, buttons::kCancel), Qt::LeftButton);
        QVERIFY(!dlg.isVisible());
        QVERIFY(dlg.RunGoing());

        // Opened again while that run still goes: OK waits, and says why.
        OpenOptions(window);
        QPushButton* ok = Control<QPushButton>(dlg, buttons::kOk);
        QLabel* status = dlg.findChild<QLabel*>("runStatus");
        QVERIFY(!ok->isEnabled());
        QVERIFY(status->isVisible());
        QCOMPARE(status->text(), UiText(kTextDownloadStillRunning));
        const std::size_t requests = service.simulator.Received().size();
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(!ok->isEnabled());
        QCOMPARE(service.simulator.Received().size(), requests);

        service.simulator.HoldFilesAtHalf(false);
        QTRY_VERIFY_WITH_TIMEOUT(ok->isEnabled(), kRunTimeoutMs);
        QVERIFY(!status->isVisible());
        QVERIFY(dlg.isVisible());
        // The background run's outcome is told in the status bar, in no box, and not stored.
        QCOMPARE(window.findChild<QLabel*>("pane0")->text(), UiText(kTextBackgroundDownloadNew));
        QVERIFY(bench.prompts.messages.empty());
        QCOMPARE(bench.settings.ReadString(kSettingLastUpdate, ""), lastUpdate);
        QCOMPARE(reloaded.count(), 0);
        QCOMPARE(bench.ReadFile("zq.qup"), std::string(100'000, 'z'));
        dlg.reject();
    }

    void updateWaitsForABackgroundRunThatSendsTheReports()
    {
        LocalService service;
        WindowBench bench("options-update-waits");
        QVERIFY(bench.AddPackage("a.qup", InstallationPackageManifest("Fits", kNewerVersions)));
        service.files.Write("zq.qup", std::string(100'000, 'z'));
        service.simulator.Offer("ZQ", "zq.qup");
        PointAtService(bench, service.port);
        CModuleUpdate2Dlg& window = bench.Open();
        window.CommandAction(kCommandScan)->trigger();
        QSignalSpy ended(&window, &CModuleUpdate2Dlg::operationEnded);
        QVERIFY(ended.wait(kRunTimeoutMs));
        QVERIFY(window.CommandAction(kCommandUpdate)->isEnabled());

        // An update adds report lines to the file the run is sending from: not while it goes.
        service.simulator.HoldFilesAtHalf(true);
        COptionDlg& dlg = OpenOptions(window);
        QTest::mouseClick(Control<QPushButton>(dlg, buttons::kOk), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(Control<QProgressBar>(dlg, optionIds::kProgress)->value(), 50, kRunTimeoutMs);
        QTest::mouseClick(Control<QPushButton>(dlg, buttons::kCancel), Qt::LeftButton);
        QVERIFY(dlg.RunGoing());
        QVERIFY(!window.CommandAction(kCommandUpdate)->isEnabled());
        QVERIFY(!window.CommandAvailable(kCommandUpdate));
        QVERIFY(window.CommandAction(kCommandScan)->isEnabled());

        // Once it has ended the status bar says so, and the packages it brought are loaded as
        // OK would: the selector is empty and update waits for the next scan.
        service.simulator.HoldFilesAtHalf(false);
        QTRY_COMPARE_WITH_TIMEOUT(window.findChild<QLabel*>("pane0")->text(), UiText(kTextBackgroundDownloadNew),
                                  kRunTimeoutMs);
        QVERIFY(!dlg.RunGoing());
        QVERIFY(bench.prompts.messages.empty());
        QCOMPARE(Control<QComboBox>(window, ids::kPackageSelector)->count(), 0);
        QVERIFY(!window.CommandAction(kCommandUpdate)->isEnabled());
        window.CommandAction(kCommandScan)->trigger();
        QVERIFY(ended.wait(kRunTimeoutMs));
        QVERIFY(window.CommandAction(kCommandUpdate)->isEnabled());
    }

    void closingTheWindowStopsABackgroundRunWithoutWaitingForIt()
    {
        LocalService service;
        WindowBench bench("options-close");
        service.files.Write("zq.qup", std::string(100'000, 'z'));
        service.simulator.Offer("ZQ", "zq.qup");
        PointAtService(bench, service.port);
        CModuleUpdate2Dlg& window = bench.Open();

        // Held for good: without a stop the run would end only at the transfer's stall limit.
        service.simulator.HoldFilesAtHalf(true);
        COptionDlg& dlg = OpenOptions(window);
        QTest::mouseClick(Control<QPushButton>(dlg, buttons::kOk), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(Control<QProgressBar>(dlg, optionIds::kProgress)->value(), 50, kRunTimeoutMs);
        // Under its temporary name: only a complete file takes the package's name.
        QVERIFY(std::filesystem::exists(PartialDownloadPath(bench.folder(), "zq.qup")));
        QVERIFY(!std::filesystem::exists(bench.folder() / "zq.qup"));
        QTest::mouseClick(Control<QPushButton>(dlg, buttons::kCancel), Qt::LeftButton);

        QElapsedTimer closing;
        closing.start();
        window.CommandAction(kCommandExit)->trigger();
        QVERIFY(!window.isVisible());
        QVERIFY(!dlg.RunGoing());
        QVERIFY(closing.elapsed() < std::chrono::milliseconds(COptionDlg::kStopWait).count());
        // The cut-off package is gone, so the next run fetches it again.
        QVERIFY(!std::filesystem::exists(PartialDownloadPath(bench.folder(), "zq.qup")));
        QVERIFY(!std::filesystem::exists(bench.folder() / "zq.qup"));
        QVERIFY(bench.prompts.messages.empty());
    }
};

}  // namespace quorfw::test

QTEST_MAIN(quorfw::test::OptionsDialogTest)
#include "OptionsDialogTest.moc"
