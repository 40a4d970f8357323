// Renders the main window offscreen into PNG files: after a scan of the simulated
// installation, while it is being updated and after, while a backup is restored; the about
// splash, the version list, the package information window and the options dialog: idle,
// during a download, and opened again while a cancelled download still goes on; the
// Wiegand settings and the device firmware selection with its question; the question before
// a backup stops an update; the window once a background download has ended; the log pane
// opened; the welcome of a fresh installation; the toolbar focused from the keyboard with a
// button's tool tip, a grid row's tool tip; the last service after a scan and the Site
// book dialog.
// Usage: quorfw-window-screenshots DIR
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QLabel>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>

#include <cstdio>

#include "base/UiLanguage.h"
#include "base/UiStringIds.h"
#include "model/MainCommands.h"
#include "gui/AboutSplash.h"
#include "gui/CShowInfoDlg.h"
#include "gui/COptionDlg.h"
#include "gui/CSplashScreenEx.h"
#include "gui/CUpdateListDlg.h"
#include "gui/CUpdDeviceDlg.h"
#include "gui/CWiegandDlg.h"
#include "gui/ControlIds.h"
#include "gui/GuiText.h"
#include "gui/InstallationGrid.h"
#include "gui/LogPane.h"
#include "gui/QtOwnTexts.h"
#include "gui/SiteBookDlg.h"
#include "sim/InstallationFile.h"
#include "sitebook/SiteBook.h"
#include "tests/gui/WindowFixture.h"
#include "tests/service/ServiceTestSupport.h"

using namespace quorfw;
using namespace quorfw::test;

namespace {

bool Save(QWidget& widget, const QString& path)
{
    const bool saved = widget.grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "cannot write", qPrintable(path));
    return saved;
}

// A question as the window asks it (MessageBoxPrompts): the window's caption, Yes and No,
// No the default.
bool SaveQuestion(QWidget& parent, std::uint32_t id, const std::string& text, const QString& path)
{
    QMessageBox box(QMessageBox::Question, parent.windowTitle(), QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No, &parent);
    box.setDefaultButton(QMessageBox::No);
    box.setObjectName(QString::number(id));
    box.show();
    QCoreApplication::processEvents();
    return Save(box, path);
}

// A tool tip as it shows over widget.
bool SaveToolTip(QWidget& widget, const QString& text, const QString& path)
{
    QToolTip::showText(widget.mapToGlobal(QPoint(0, widget.height())), text, &widget);
    QCoreApplication::processEvents();
    bool saved = false;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QStringLiteral("qtooltip_label") && top->isVisible()) {
            saved = Save(*top, path);
        }
    }
    QToolTip::hideText();
    if (!saved) {
        std::fprintf(stderr, "no tool tip for %s\n", qPrintable(path));
    }
    return saved;
}

void WaitForEnd(CModuleUpdate2Dlg& dlg)
{
    QEventLoop loop;
    QObject::connect(&dlg, &CModuleUpdate2Dlg::operationEnded, &loop, &QEventLoop::quit);
    if (dlg.OperationRunning()) {
        loop.exec();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: quorfw-window-screenshots DIR [LOCALE]\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    const char* locale = argc == 3 ? argv[2] : "en_US.UTF-8";
    (void)UseBuiltTexts(locale);
    (void)InstallQtOwnTexts(application, SelectUiLanguage(locale).code);

    WindowBench bench("screenshots");
    (void)bench.settings.WriteString(kSettingLastUpdate, "27.05.2026 12:00:00");
    // Large enough images that the update can be caught while a module is being programmed.
    std::string manifest = InstallationPackageManifest("May 2026", {"2.5.4.0", "6.4.10.0", "3.0.4.20", "1.2.0.5"});
    manifest.replace(manifest.find("size=12K"), 8, "size=900K");
    manifest += "[section 6]\ndata = text Firmware for the control unit, both finger scanners and the keypad.\n";
    if (!bench.AddPackage("installation.qup", manifest)) {
        return 1;
    }
    CModuleUpdate2Dlg& dlg = bench.Open();
    dlg.resize(900, 440);

    dlg.RunCommand(kCommandScan);
    WaitForEnd(dlg);
    bool ok = Save(dlg, dir + "/window-scanned.png");
    // From the keyboard: the focus moved along the toolbar to the update button, whose tool
    // tip names its key; the tool tip of a row names its station.
    dlg.activateWindow();
    (void)QTest::qWaitForWindowActive(&dlg);
    auto* scanButton = Control<QToolButton>(dlg, static_cast<int>(kCommandScan));
    scanButton->setFocus(Qt::TabFocusReason);
    QTest::keyClick(scanButton, Qt::Key_Right);
    ok = Save(dlg, dir + "/window-keyboard.png") && ok;
    ok = SaveToolTip(*Control<QToolButton>(dlg, static_cast<int>(kCommandUpdate)),
                     dlg.CommandAction(kCommandUpdate)->toolTip(), dir + "/toolbar-tooltip.png") &&
         ok;
    QLabel* station = dlg.Grid().StationPicture(1);
    ok = SaveToolTip(*station, station->toolTip(), dir + "/station-tooltip.png") && ok;

    // During the update: once module 0 is being programmed (step 3, after the safety backup and
    // the unit) and its transfer is under way.
    bool programming = false;
    bool grabbed = false;
    QObject::connect(&dlg, &CModuleUpdate2Dlg::stepsShown, &dlg, [&](int done, int) { programming = done == 3; });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &dlg, [&] {
        if (!grabbed && programming && dlg.model().SessionProgress() >= 40) {
            grabbed = true;
            dlg.ShowSessionProgress();
            ok = Save(dlg, dir + "/window-updating.png") && ok;
        }
    });
    poll.start(0);
    dlg.RunCommand(kCommandUpdate);
    WaitForEnd(dlg);
    if (!grabbed) {
        std::fprintf(stderr, "the update ended before it could be caught\n");
        ok = false;
    }
    ok = Save(dlg, dir + "/window-updated.png") && ok;
    // The log pane opened under the grid, with the update's entries.
    dlg.Log().SetOpen(true);
    QCoreApplication::processEvents();
    ok = Save(dlg, dir + "/window-log.png") && ok;
    dlg.Log().SetOpen(false);

    // During a restore of a backup just taken: caught while the modules restart.
    const std::string backup = (bench.folder() / "screenshot.bin").string();
    bench.prompts.fileAnswers = {backup};
    dlg.RunCommand(kCommandBackup);
    WaitForEnd(dlg);
    bool restoring = false;
    auto* bar = Control<QProgressBar>(dlg, controlid::window::kProgress);
    QObject::connect(bar, &QProgressBar::valueChanged, &dlg, [&](int value) {
        if (!restoring && value == 53) {
            restoring = true;
            ok = Save(dlg, dir + "/window-restoring.png") && ok;
        }
    });
    bench.prompts.fileAnswers = {backup};
    dlg.RunCommand(kCommandRestore);
    WaitForEnd(dlg);
    if (!restoring) {
        std::fprintf(stderr, "the restore ended before it could be caught\n");
        ok = false;
    }

    CSplashScreenEx* splash = CreateAboutSplash(&dlg, ProcessUiTexts()->LanguageFolder());
    ok = Save(*splash, dir + "/about.png") && ok;
    delete splash;

    // The version list and the information window as the window opens them, without their
    // modal loops.
    (void)bench.AddPackage("older.qup",
                           InstallationPackageManifest("April 2026", {"2.5.3.0", "6.4.9.5", "3.0.4.10", "1.2.0.5"}));
    dlg.ReloadPackages();
    CUpdateListDlg& versions = dlg.VersionsDialog();
    versions.SetPackages(dlg.model().packages);
    versions.show();
    QCoreApplication::processEvents();
    ok = Save(versions, dir + "/version-list.png") && ok;
    versions.hide();
    CShowInfoDlg& info = dlg.InfoDialog();
    info.SetPackage(dlg.model().packages.front());
    info.show();
    QCoreApplication::processEvents();
    ok = Save(info, dir + "/package-information.png") && ok;
    info.hide();

    // The Wiegand settings of a unit with two finger scanners, and the device firmware
    // selection over the packages above.
    WiegandSettings wiegand;
    wiegand.serialNumber = "10090100004321";
    wiegand.unitVersionText = "2.6.0.3";
    wiegand.facilityCodeLength = 8;
    wiegand.userIdLength = 16;
    wiegand.scannerSerial[0] = "93245500001111";
    wiegand.scannerFacilityCode[0] = 17;
    wiegand.scannerSerial[1] = "93245500002222";
    wiegand.scannerFacilityCode[1] = 18;
    wiegand.RecomputeTotalBits();
    CWiegandDlg& wiegandDlg = dlg.WiegandDialog();
    wiegandDlg.SetSettings(wiegand);
    wiegandDlg.show();
    QCoreApplication::processEvents();
    ok = Save(wiegandDlg, dir + "/wiegand.png") && ok;
    wiegandDlg.hide();
    CUpdDeviceDlg& device = dlg.DeviceFirmwareDialog();
    device.SetPackages(dlg.model().packages);
    device.show();
    QCoreApplication::processEvents();
    ok = Save(device, dir + "/device-firmware.png") && ok;
    ok = SaveQuestion(device, kTextDeviceFirmwareConfirm,
                      FormatUiString(kTextDeviceFirmwareConfirm, "93245500001234", "6.4.9.1", "6.5.0.0"),
                      dir + "/device-firmware-question.png") &&
         ok;
    device.hide();
    ok = SaveQuestion(dlg, kTextStopUpdateQuestion, LoadUiString(kTextStopUpdateQuestion),
                      dir + "/stop-update-question.png") &&
         ok;
    // The welcome a fresh installation opens with, as the window asks it.
    {
        QMessageBox* welcome =
            NewChoiceBox(&dlg, FormatUiString(kTextWelcome, bench.folder().string() + "/"),
                         {LoadUiString(2103), LoadUiString(kTextWelcomeChooseFolder), LoadUiString(kTextWelcomeLater)});
        welcome->show();
        QCoreApplication::processEvents();
        ok = Save(*welcome, dir + "/welcome.png") && ok;
        delete welcome;
    }
    // The options dialog idle, then during a download held in the middle of a package.
    LocalService service;
    service.files.Write("june.qup", std::string(200'000, 'j'));
    service.simulator.Offer("QBX", "june.qup");
    (void)bench.settings.WriteString("ServiceHost", "127.0.0.1:" + std::to_string(service.port));
    dlg.RunCommand(kCommandOptions);
    COptionDlg& options = dlg.OptionsDialog();
    QCoreApplication::processEvents();
    ok = Save(options, dir + "/options.png") && ok;
    service.simulator.HoldFilesAtHalf(true);
    Control<QPushButton>(options, controlid::buttons::kOk)->click();
    auto* optionsBar = Control<QProgressBar>(options, controlid::options::kProgress);
    QElapsedTimer waited;
    waited.start();
    while (optionsBar->value() != 50 && waited.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    if (optionsBar->value() != 50) {
        std::fprintf(stderr, "the download could not be caught in the middle\n");
        ok = false;
    }
    ok = Save(options, dir + "/options-downloading.png") && ok;
    // Cancelled and opened again while that run still goes on in the background.
    Control<QPushButton>(options, controlid::buttons::kCancel)->click();
    dlg.RunCommand(kCommandOptions);
    QCoreApplication::processEvents();
    ok = Save(options, dir + "/options-earlier-run.png") && ok;
    service.simulator.HoldFilesAtHalf(false);
    QPushButton* start = Control<QPushButton>(options, controlid::buttons::kOk);
    while (!start->isEnabled() && waited.elapsed() < 40000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    options.reject();
    // The status bar says how the run left in the background ended.
    QCoreApplication::processEvents();
    ok = Save(dlg, dir + "/window-background-download.png") && ok;

    // After an update of data/installation-outcomes.json: the unit verified, scanner 5 not
    // confirmed (it refuses its settings), scanner 6 and the keypad on another version.
    {
        WindowBench outcomes("screenshots-outcomes");
        (void)outcomes.settings.WriteString(kSettingLastUpdate, "27.05.2026 12:00:00");
        std::string error;
        const auto config =
            InstallationFile::Load(std::filesystem::path(QUORFW_SOURCE_DATA_FOLDER) / "installation-outcomes.json",
                                   error);
        if (!config || !outcomes.AddPackage("installation.qup",
                                            InstallationPackageManifest("May 2026", {"2.5.4.0", "6.4.10.0", "3.0.4.20",
                                                                                     "1.2.1.0"}))) {
            std::fprintf(stderr, "cannot set up the outcomes: %s\n", error.c_str());
            return 1;
        }
        outcomes.Replace(*config, 7);
        (void)outcomes.ServeOn(outcomes.hub);
        CModuleUpdate2Dlg& window = outcomes.Open();
        window.resize(900, 440);
        window.RunCommand(kCommandScan);
        WaitForEnd(window);
        window.RunCommand(kCommandUpdate);
        WaitForEnd(window);
        ok = Save(window, dir + "/window-update-outcomes.png") && ok;
    }

    // The site book after a scan, an update and a backup from the window: the status bar of
    // the next scan naming the last service, and the Site book dialog with the update chosen.
    {
        WindowBench visit("screenshots-sitebook");
        (void)visit.settings.WriteString(kSettingLastUpdate, "27.05.2026 12:00:00");
        (void)visit.settings.WriteString(kSettingUsername, "J. Smith");
        auto book = std::make_shared<SiteBook>(visit.folder() / "sitebook.sqlite", visit.clock);
        visit.siteBook = book;
        visit.siteBookReader = book;
        if (!visit.AddPackage("installation.qup", InstallationPackageManifest("May 2026", kNewerVersions))) {
            return 1;
        }
        CModuleUpdate2Dlg& window = visit.Open();
        visit.prompts.fileAnswers = {(visit.folder() / "site.bin").string()};
        for (const std::uint32_t command : {kCommandScan, kCommandUpdate, kCommandBackup, kCommandScan}) {
            window.RunCommand(command);
            WaitForEnd(window);
        }
        ok = Save(window, dir + "/window-last-serviced.png") && ok;
        SiteBookDlg& siteBook = window.SiteBookDialog();
        siteBook.Show(book);
        siteBook.show();
        auto* operations = siteBook.findChild<QTreeWidget*>(SiteBookDlg::kOperationsName);
        operations->setCurrentItem(operations->topLevelItem(2));
        QCoreApplication::processEvents();
        ok = Save(siteBook, dir + "/site-book.png") && ok;
        siteBook.hide();
    }
    return ok ? 0 : 1;
}
