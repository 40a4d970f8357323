/*
 * Qt tests for the window's chrome: the translation of Qt's standard buttons, the control id
 * constants, the toolbar's order, tool tips, icon strip and enable states, the status bar panes,
 * the splash screens, the package version list and the help command. The English UI strings loaded
 * in initTestCase are shared by every later slot, which is why the English literals below match.
 * The translator that one slot installs is removed again so that later slots see English buttons.
 * MakePackage builds real package records for the list dialog. OnNextModal lets a test inspect a
 * modal window that blocks inside the call that opens it.
 */
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest>

#include "base/StartupFiles.h"
#include "base/UiLanguage.h"
#include "base/UiStrings.h"
#include "model/VersionDisplay.h"
#include "gui/AboutSplash.h"
#include "gui/CDlgStatusBar.h"
#include "gui/CDlgToolBar.h"
#include "gui/CSplashScreenEx.h"
#include "gui/CUpdateListDlg.h"
#include "gui/ControlIds.h"
#include "gui/GuiText.h"
#include "gui/HelpCommand.h"
#include "gui/QtOwnTexts.h"
#include "tools/PackageWriter.h"
#include "model/ToolbarCommands.h"

using namespace quorfw;

namespace {

UpdateFile MakePackage(const std::string& title, const std::string& name, const std::string& unitVersion,
                       const std::string& info)
{
    PackageRecordContent content;
    content.articles = {"100301"};
    content.title = title;
    content.name = name;
    content.sections[1].data = {1, 2, 3};
    content.sections[1].version = unitVersion;
    content.sections[3].data = {4, 5, 6};
    content.sections[3].version = "5." + unitVersion;
    content.sections[6].data = std::vector<std::uint8_t>(info.begin(), info.end());
    std::vector<std::uint8_t> record;
    std::string error;
    if (!BuildPackageRecord(content, record, error))
        qFatal("package record: %s", error.c_str());
    UpdateFile package;
    if (!package.LoadRecord(record, false))
        qFatal("package record does not load");
    return package;
}

// Runs check on the modal window that the next call opens, then closes that window.
void OnNextModal(std::function<void(QWidget*)> check)
{
    // A zero-delay timer fires only once an event loop runs, which here is the loop of the modal
    // window opened by the caller's next call, so that window is the active modal one. Closing it
    // ends that loop and lets the caller go on. A failed QVERIFY returns from this lambda only,
    // and then check is not run.
    QTimer::singleShot(0, [check] {
        QWidget* modal = QApplication::activeModalWidget();
        QVERIFY(modal != nullptr);
        check(modal);
        modal->close();
    });
}

}  // namespace

// Counts the toolbar's actions; the tests take this as the number of buttons and as the number of
// strip images the buttons need.
int ButtonCount(const QToolBar& toolbar)
{
    return static_cast<int>(toolbar.actions().size());
}

class ChromeTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every other slot; the literal English texts compared below ("Scan", "Step 2 of
    // 5", "Failed to launch help.") depend on these en_US strings.
    void initTestCase() { QVERIFY(SetUpUiStrings(QUORFW_SOURCE_LANG_FOLDER, "en_US.UTF-8")); }

    // Standard buttons speak the program's language: a German window must not ask "Yes"/"No".
    void qtOwnTextsFollowTheProgramLanguage()
    {
        // For "en" no translator is installed, so the buttons keep Qt's built-in English "&Yes".
        QVERIFY(!InstallQtOwnTexts(*qApp, "en"));
        QMessageBox box(QMessageBox::Question, "t", "q", QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.button(QMessageBox::Yes)->text(), QString("&Yes"));
        // After the German translator is installed, a box built afterwards gets "&Ja" and "&Nein".
        QVERIFY(InstallQtOwnTexts(*qApp, "de"));
        QMessageBox german(QMessageBox::Question, "t", "q", QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(german.button(QMessageBox::Yes)->text(), QString("&Ja"));
        QCOMPARE(german.button(QMessageBox::No)->text(), QString("&Nein"));
        // The other tests of this program read English buttons.
        QCoreApplication::removeTranslator(qApp->findChild<QTranslator*>());
    }

    // The window's tests and the screenshots find controls through ControlIds.h; these are the
    // numbers the window's controls are known by, so a wrong constant there cannot pass unseen.
    void controlIdsAreTheWindowsNumbers()
    {
        namespace id = quorfw::controlid;
        // Each pair holds the constant and the number it must equal; the loop below compares them
        // one by one.
        const std::pair<int, int> pinned[] = {
            {id::window::kConverterSelector, 1000},
            {id::window::kProgress, 1002},
            {id::window::kPackageSelector, 1055},
            {id::window::kInfoButton, 1056},
            {id::window::kDescription, 1057},
            {id::window::kToolBar, 59392},
            {id::window::kStatusBar, 59393},
            {id::window::kConverterLabel, 1027},
            {id::window::kSerialLabel, 1029},
            {id::window::kVersionLabel, 1031},
            {id::window::kAvailableLabel, 1044},
            {id::window::kUpdateLabel, 1045},
            {id::window::kUnitRow.serial, 1010},
            {id::window::kUnitRow.version, 1011},
            {id::window::kUnitRow.available, 1042},
            {id::window::kUnitRow.state, 1050},
            {id::buttons::kOk, 1},
            {id::buttons::kCancel, 2},
            {id::package::kTitle, 1059},
            {id::package::kName, 1060},
            {id::package::kInformation, 1064},
            {id::package::kVersionList, 1065},
            {id::options::kProductLines, 1052},
            {id::firmware::kPackageList, 1104},
            {id::wiegand::kSerial, 1073},
            {id::wiegand::kVersion, 1075},
            {id::wiegand::kOemCodeLength, 1087},
            {id::wiegand::kOemCode, 1102},
            {id::wiegand::kFacilityCodeLength, 1081},
            {id::wiegand::kUserIdLength, 1082},
            {id::wiegand::kTotalLength, 1083},
            {id::wiegand::kProtocolGroup, 1101},
            {id::wiegand::kPerScannerRadio, 1085},
            {id::wiegand::kSingleCodeRadio, 1084},
            {id::wiegand::kFacilityCode, 1100},
        };
        for (const auto& [constant, number] : pinned) {
            QCOMPARE(constant, number);
        }
        // One row per module row of the window, with cells in the order serial, version, name,
        // available, state, which is the order of actual[] below.
        const int moduleCells[][5] = {
            {1008, 1009, 1023, 1021, 1046}, {1012, 1013, 1024, 1022, 1047}, {1014, 1015, 1025, 1018, 1048},
            {1016, 1017, 1026, 1020, 1049}, {1019, 1028, 1032, 1030, 1051}, {1033, 1034, 1036, 1035, 1052},
            {1037, 1038, 1040, 1039, 1053}, {1041, 1043, 1059, 1054, 1058},
        };
        for (std::size_t row = 0; row < id::window::kModuleRows.size(); ++row) {
            const auto& ids = id::window::kModuleRows[row];
            const int actual[] = {ids.serial, ids.version, ids.name, ids.available, ids.state};
            for (int cell = 0; cell < 5; ++cell) {
                QCOMPARE(actual[cell], moduleCells[row][cell]);
            }
        }
        // Per scanner, the label, the serial and the facility code ids, in the order of the three
        // comparisons in the loop.
        const int scanners[][3] = {{1086, 1080, 1088}, {1092, 1091, 1093}, {1095, 1094, 1096}, {1098, 1097, 1099}};
        for (std::size_t i = 0; i < id::wiegand::kScannerSerials.size(); ++i) {
            QCOMPARE(id::wiegand::kScannerLabels[i], scanners[i][0]);
            QCOMPARE(id::wiegand::kScannerSerials[i], scanners[i][1]);
            QCOMPARE(id::wiegand::kScannerFacilityCodes[i], scanners[i][2]);
        }
    }

    // The twelve of old keep their places; the site book and the service visit follow them.
    void toolbarHasTheCommandsInOrder()
    {
        CDlgToolBar toolbar;
        QVERIFY(toolbar.ImagesLoaded());
        const QList<QAction*> actions = toolbar.actions();
        // The toolbar has one action per table entry, and the fourteen ids in order cover them
        // all.
        QCOMPARE(actions.size(), static_cast<qsizetype>(kToolbarCommands.size()));
        const std::uint32_t order[] = {1066,  1067,  3776,  3777,  3778,  32780,           3779,
                                       32781, 32782, 32783, 32784, 32785, kCommandSiteBook, kCommandServiceVisit};
        for (int i = 0; i < static_cast<int>(std::size(order)); ++i) {
            // Each action is named by its command number, which is how ControlName lookups and the
            // order check find it.
            QCOMPARE(actions[i]->objectName(), QString::number(order[i]));
            QCOMPARE(actions[i]->text(), UiText(kToolbarCommands[static_cast<std::size_t>(i)].textId));
            QVERIFY(!actions[i]->toolTip().isEmpty());
            // The tool tip names the command's key.
            const ToolbarCommand& entry = kToolbarCommands[static_cast<std::size_t>(i)];
            // For example, a tool tip text "Help" with shortcut "F1" must read "Help (F1)".
            QCOMPARE(actions[i]->toolTip(),
                     QStringLiteral("%1 (%2)").arg(UiText(entry.toolTipId),
                                                   QString::fromUtf8(ToolbarShortcutOf(entry.command))));
        }
        QCOMPARE(actions[0]->text(), QStringLiteral("Scan"));
        // The About command must also have a button that can be found by its control name.
        QVERIFY(toolbar.findChild<QToolButton*>(ControlName(kCommandAbout)) != nullptr);
    }

    void toolbarIconsComeFromTheStripThroughTheFilters()
    {
        CDlgToolBar toolbar;
        QVERIFY(toolbar.ImagesLoaded());
        const QImage strip(QStringLiteral(":/images/toolbar.bmp"));
        // Fourteen images, one per button (the strip may also run ahead of the buttons).
        QCOMPARE(strip.size(), QSize(448, 32));
        // 448 / 32 gives 14 images, at least one per button.
        QVERIFY(strip.width() / 32 >= ButtonCount(toolbar));
        QCOMPARE(strip.depth(), 32);  // Qt widens the 24-bit file on loading

        // The scan button's lens rim at (5, 13) is dark gray; its corner is magenta.
        const QIcon icon = toolbar.ButtonIcon(0);
        // The three modes are the strip's three filters: Active shows the image as it is, Normal a
        // lighter copy and Disabled a gray one.
        const QImage hot = icon.pixmap(32, 32, QIcon::Active).toImage();
        const QImage normal = icon.pixmap(32, 32, QIcon::Normal).toImage();
        const QImage disabled = icon.pixmap(32, 32, QIcon::Disabled).toImage();
        const QRgb source = strip.pixel(5, 13);
        // Only RGB is compared, and the source is forced opaque, so the test does not depend on
        // the alpha that loading the strip gave it.
        QCOMPARE(qRgb(qRed(hot.pixel(5, 13)), qGreen(hot.pixel(5, 13)), qBlue(hot.pixel(5, 13))), source | 0xFF000000u);
        // Normal is lighter, so its red at the rim is above the dark source.
        QVERIFY(qRed(normal.pixel(5, 13)) > qRed(source));
        const QRgb gray = disabled.pixel(5, 13);
        QCOMPARE(qRed(gray), qGreen(gray));
        QCOMPARE(qGreen(gray), qBlue(gray));
        // The magenta corner becomes fully transparent in all three modes.
        for (const QImage& image : {hot, normal, disabled})
            QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(hot.pixel(5, 13)), 255);
        // The last button has its own image, not the first one's, and each button the image
        // of its place in the strip.
        const int last = ButtonCount(toolbar) - 1;
        // A last icon equal to the first would mean every button took image 0.
        QVERIFY(toolbar.ButtonIcon(last).pixmap(32, 32).toImage() != hot);
        QCOMPARE(toolbar.actions()[last]->icon().pixmap(32, 32, QIcon::Active).toImage(),
                 toolbar.ButtonIcon(last).pixmap(32, 32, QIcon::Active).toImage());

        // A strip with fewer images than buttons: the buttons beyond it keep their text alone.
        QImage tooShort(320, 32, QImage::Format_RGB32);
        tooShort.fill(Qt::magenta);
        QVERIFY(toolbar.SetImages(tooShort));
        QVERIFY(!toolbar.ButtonIcon(9).isNull());
        QVERIFY(toolbar.actions()[10]->icon().isNull());
        QVERIFY(toolbar.actions().back()->icon().isNull());
        // A null image is refused and the icons set from the short strip stay.
        QVERIFY(!toolbar.SetImages(QImage()));
        QVERIFY(!toolbar.actions()[9]->icon().isNull());  // unchanged
    }

    // UpdateCommandUi calls the query only while the toolbar is shown. Hidden, it asks nothing and
    // the actions keep their enabled state. Shown, it asks once per action and enables only the
    // commands for which the query returns true.
    void toolbarAsksTheWindowOnlyWhileShown()
    {
        CDlgToolBar toolbar;
        int asked = 0;
        const auto onlyHelp = [&asked](std::uint32_t command) {
            ++asked;
            return command == kCommandHelp;
        };
        toolbar.UpdateCommandUi(onlyHelp);
        QCOMPARE(asked, 0);
        QVERIFY(toolbar.CommandAction(kCommandScan)->isEnabled());

        toolbar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&toolbar));
        toolbar.UpdateCommandUi(onlyHelp);
        QCOMPARE(asked, ButtonCount(toolbar));
        QVERIFY(!toolbar.CommandAction(kCommandScan)->isEnabled());
        QVERIFY(toolbar.CommandAction(kCommandHelp)->isEnabled());
        // An id that no action has gives nullptr.
        QVERIFY(toolbar.CommandAction(12345) == nullptr);

        std::vector<std::uint32_t> triggered;
        connect(&toolbar, &CDlgToolBar::CommandTriggered, this,
                [&triggered](std::uint32_t c) { triggered.push_back(c); });
        QTest::mouseClick(toolbar.findChild<QToolButton*>(ControlName(kCommandHelp)), Qt::LeftButton);
        // A click on a disabled button emits nothing, so only the help command is recorded.
        QTest::mouseClick(toolbar.findChild<QToolButton*>(ControlName(kCommandScan)), Qt::LeftButton);  // disabled
        QCOMPARE(triggered, std::vector<std::uint32_t>{kCommandHelp});
    }

    // The step counter writes pane 1 as "Step n of m" and leaves pane 0 alone; ClearPanes empties
    // both.
    void statusBarShowsTheStepCounterInPaneOne()
    {
        CDlgStatusBar bar;
        bar.SetPaneText(0, QStringLiteral("Programming 932455000123 ..."));
        bar.SetStepCounter(2, 5);
        QCOMPARE(bar.PaneText(1), QStringLiteral("Step 2 of 5"));
        QCOMPARE(bar.PaneText(0), QStringLiteral("Programming 932455000123 ..."));
        bar.ClearPanes();
        QVERIFY(bar.PaneText(0).isEmpty() && bar.PaneText(1).isEmpty());
    }

    // With a display time of 0 no hide timer starts, and with kHideOnClick a right click or a key
    // press both dismiss the splash. The QPointer turns null when the splash is deleted, which
    // QTRY_VERIFY waits for while it processes events.
    void splashWithDisplayTimeZeroStaysUntilClickedOrKeyed()
    {
        for (const bool byKey : {false, true}) {
            QImage picture(100, 60, QImage::Format_RGB32);
            picture.fill(Qt::white);
            QPointer<CSplashScreenEx> splash = new CSplashScreenEx(nullptr, 0, CSplashScreenEx::kHideOnClick);
            QVERIFY(splash->SetBitmap(picture));
            splash->Show();
            QVERIFY(!splash->HideTimerActive());
            // Processing events after Show must not delete the splash, since only a click or a key
            // dismisses it.
            QCoreApplication::processEvents();
            QVERIFY(splash);
            QVERIFY(QTest::qWaitForWindowExposed(splash.data()));
            QVERIFY(splash && splash->isVisible());
            if (byKey)
                QTest::keyClick(splash.data(), Qt::Key_Space);
            else
                QTest::mouseClick(splash.data(), Qt::RightButton);
            QTRY_VERIFY(splash.isNull());
        }
    }

    // With 50 ms and no style flags, the hide timer runs and a left click is ignored; the splash
    // deletes itself only when the timer ends.
    void splashWithADisplayTimeHidesItselfAndIgnoresClicksWithoutTheFlag()
    {
        QImage picture(100, 60, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPointer<CSplashScreenEx> timed = new CSplashScreenEx(nullptr, 50, 0);
        QVERIFY(timed->SetBitmap(picture));
        timed->Show();
        QVERIFY(timed->HideTimerActive());
        QTest::mouseClick(timed.data(), Qt::LeftButton);
        QVERIFY(timed && timed->isVisible());
        QTRY_VERIFY(timed.isNull());
    }

    // The About splash uses display time 0, so it stays until dismissed. Its text is exactly
    // VersionDisplayText for the language folder, drawn bold at 8 pt and centred in the 540 x 150
    // rectangle at (10, 165).
    void aboutSplashShowsTheVersionDisplay()
    {
        QPointer<CSplashScreenEx> splash = CreateAboutSplash(nullptr, QUORFW_SOURCE_LANG_FOLDER);
        QCOMPARE(splash->size(), QSize(560, 299));
        QCOMPARE(splash->DisplayTimeMs(), 0);
        QCOMPARE(splash->Style(), 0x2Fu);
        QCOMPARE(splash->Text(), QString::fromStdString(VersionDisplayText(QUORFW_SOURCE_LANG_FOLDER)));
        QVERIFY(splash->Text().startsWith(QStringLiteral("quorfwupdate Version: ")));
        QVERIFY(splash->Text().contains(QStringLiteral("quorfwupdateresde.lang Version: 1.")));
        QCOMPARE(splash->TextRect(), QRect(10, 165, 540, 150));
        QVERIFY(splash->TextFont().bold());
        QCOMPARE(splash->TextFont().pointSizeF(), 8.0);
        QCOMPARE(splash->TextAlignment(), Qt::AlignHCenter | Qt::AlignVCenter);
        // Display time 0 and no click mean it is never dismissed here, so the test deletes it
        // itself.
        delete splash.data();
    }

    // Packages added as Alpha, Beta, Gamma are listed Gamma, Beta, Alpha. Columns are 0 title, 1
    // name, then one version per section from column 2 on, so section 1 is column 3 and section 3
    // is column 5.
    void versionListShowsThePackagesLastFirst()
    {
        const UpdateFile a = MakePackage("Alpha", "A-1", "1.0.0.1", "about A");
        const UpdateFile b = MakePackage("Beta", "B-2", "2.0.0.2", "about B");
        const UpdateFile c = MakePackage("Gamma", "C-3", "3.0.0.3", "about C");
        CUpdateListDlg dialog;
        dialog.SetPackages({a, b, c});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        auto* list = dialog.findChild<QTreeWidget*>(ControlName(controlid::package::kVersionList));
        auto* title = dialog.findChild<QLineEdit*>(ControlName(controlid::package::kTitle));
        auto* name = dialog.findChild<QLineEdit*>(ControlName(controlid::package::kName));
        QVERIFY(list && title && name);
        QCOMPARE(list->columnCount(), 12);
        QCOMPARE(list->headerItem()->text(5), UiText(2191));
        QCOMPARE(list->topLevelItemCount(), 3);
        QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("Gamma"));
        QCOMPARE(list->topLevelItem(1)->text(0), QStringLiteral("Beta"));
        QCOMPARE(list->topLevelItem(2)->text(0), QStringLiteral("Alpha"));
        QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("C-3"));
        QCOMPARE(list->topLevelItem(0)->text(3), QStringLiteral("3.0.0.3"));    // section 1
        QCOMPARE(list->topLevelItem(0)->text(5), QStringLiteral("5.3.0.0.3"));  // section 3
        QCOMPARE(list->topLevelItem(0)->text(2), QString());                    // section 0 is empty
        // Opened, the member is the first package, the bottom row.
        QCOMPARE(title->text(), QStringLiteral("Alpha"));
        QCOMPARE(name->text(), QStringLiteral("A-1"));

        list->setFocus();
        // Choosing a row makes its package the member and fills the title and name fields at once;
        // Key_Up from row 1 goes to row 0, Gamma.
        list->setCurrentItem(list->topLevelItem(1));
        QCOMPARE(title->text(), QStringLiteral("Beta"));
        QCOMPARE(dialog.Member().GetName(), std::string("B-2"));
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(title->text(), QStringLiteral("Gamma"));

        // Info opens the information window on the member.
        QString shownTitle, shownName, shownInfo;
        OnNextModal([&](QWidget* modal) {
            shownTitle = modal->findChild<QLineEdit*>(ControlName(controlid::package::kTitle))->text();
            shownName = modal->findChild<QLineEdit*>(ControlName(controlid::package::kName))->text();
            shownInfo = modal->findChild<QPlainTextEdit*>(ControlName(controlid::package::kInformation))->toPlainText();
        });
        // Info opens the information window as a modal window; OnNextModal reads its fields and
        // closes it, so the click returns.
        QTest::mouseClick(dialog.findChild<QPushButton*>(ControlName(controlid::package::kInfoButton)), Qt::LeftButton);
        QCOMPARE(shownTitle, QStringLiteral("Gamma"));
        QCOMPARE(shownName, QStringLiteral("C-3"));
        QCOMPARE(shownInfo, QStringLiteral("about C"));
        dialog.close();

        // Shown again with no packages: an empty list, the member's texts stay.
        dialog.SetPackages({});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(list->topLevelItemCount(), 0);
        QCOMPARE(title->text(), QStringLiteral("Gamma"));
    }

    // The Info button is enabled only when the member has a non-empty title. The untitled package
    // was added first, so it is the bottom row and the member right after opening.
    void versionListInfoNeedsATitle()
    {
        CUpdateListDlg dialog;
        dialog.SetPackages({MakePackage("", "untitled", "1.0.0.0", "x"), MakePackage("Titled", "T", "1.0.0.0", "y")});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* list = dialog.findChild<QTreeWidget*>(ControlName(controlid::package::kVersionList));
        auto* info = dialog.findChild<QPushButton*>(ControlName(controlid::package::kInfoButton));
        // The bottom row, the untitled package, is the member after opening.
        QCOMPARE(dialog.Member().GetName(), std::string("untitled"));
        QVERIFY(!info->isEnabled());
        list->setCurrentItem(list->topLevelItem(0));
        QVERIFY(info->isEnabled());
        list->setCurrentItem(list->topLevelItem(1));
        QVERIFY(!info->isEnabled());
        // A click on the disabled button opens nothing, so the information window neither becomes
        // modal nor shows.
        QTest::mouseClick(info, Qt::LeftButton);
        QVERIFY(QApplication::activeModalWidget() != &dialog.InfoDialog());
        QVERIFY(!dialog.InfoDialog().isVisible());
    }

    void helpFileIsNamedByTheLanguageAndShippedBesideTheProgram()
    {
        // de_AT.UTF-8 selects German, whose file is quorFWupdateDE.html in the given folder.
        QCOMPARE(QString::fromStdString(HelpFilePath("/opt/q", SelectUiLanguage("de_AT.UTF-8")).string()),
                 QStringLiteral("/opt/q/quorFWupdateDE.html"));
        for (const UiLanguage& language : {kGermanLanguage, kEnglishLanguage, kItalianLanguage, kHungarianLanguage}) {
            const std::filesystem::path shipped = HelpFilePath(QUORFW_BUILT_PROGRAM_FOLDER, language);
            QVERIFY2(std::filesystem::is_regular_file(shipped), shipped.c_str());
            std::ifstream in(shipped);
            const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // Each shipped page must declare the language code of the language it was picked for.
            QVERIFY(page.find("<html lang=\"" + std::string(language.code) + "\"") != std::string::npos);
        }
    }

    // LaunchHelp passes the file's URL to the opener only when the file exists and returns what
    // the opener returns. RunHelpCommand also shows a message box when that fails; OnNextModal
    // captures its text and closes it.
    void helpOpensTheFileOrSaysItFailed()
    {
        QTemporaryDir folder;
        const std::filesystem::path file = std::filesystem::path(folder.path().toStdString()) / "quorFWupdateEN.html";
        std::vector<QUrl> opened;
        bool viewerStarts = true;
        const UrlOpener opener = [&](const QUrl& url) {
            opened.push_back(url);
            return viewerStarts;
        };

        QVERIFY(!LaunchHelp(file, opener));  // not there: the viewer is not even asked
        QVERIFY(opened.empty());

        std::ofstream(file) << "<html></html>";
        QVERIFY(LaunchHelp(file, opener));
        QCOMPARE(opened.size(), std::size_t{1});
        QCOMPARE(opened[0], QUrl::fromLocalFile(QString::fromStdString(file.string())));

        viewerStarts = false;
        QString message;
        OnNextModal([&message](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                message = box->text();
        });
        // A nullptr parent still shows the message box, whose text is UiText(61703) in English.
        QVERIFY(!RunHelpCommand(nullptr, file, opener));
        QCOMPARE(message, QStringLiteral("Failed to launch help."));
        QCOMPARE(message, UiText(61703));
    }
};

// QTEST_MAIN creates the QApplication and runs the slots in the order they are declared. The moc
// include is needed because the Q_OBJECT class is defined in this file.
QTEST_MAIN(ChromeTest)
#include "ChromeTest.moc"
