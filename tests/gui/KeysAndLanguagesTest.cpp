// The window for a technician's working day: the main flow with the keyboard alone, every
// text whole in each language, rows that say what their station is, the simulation said.
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QToolButton>
#include <QTranslator>

#include <filesystem>

#include "base/UiLanguage.h"
#include "base/UiStringIds.h"
#include "gui/CDlgToolBar.h"
#include "gui/CShowInfoDlg.h"
#include "gui/CUpdDeviceDlg.h"
#include "gui/CUpdateListDlg.h"
#include "gui/CWiegandDlg.h"
#include "gui/ControlIds.h"
#include "gui/GuiText.h"
#include "gui/InstallationGrid.h"
#include "gui/QtOwnTexts.h"
#include "model/MainCommands.h"
#include "tests/gui/WindowFixture.h"

namespace quorfw::test {

namespace {

namespace ids = controlid::window;

constexpr int kRunTimeoutMs = 60000;

bool WaitForEnd(CModuleUpdate2Dlg& dlg)
{
    if (!dlg.OperationRunning()) {
        return false;
    }
    QSignalSpy ended(&dlg, &CModuleUpdate2Dlg::operationEnded);
    return ended.wait(kRunTimeoutMs) && ended.first().first().toBool();
}

// A key as the user presses it: to whatever has the keyboard focus in the active window.
void Press(QWidget& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr ? focus : &window, key, modifiers);
}

QToolButton* Button(CModuleUpdate2Dlg& dlg, std::uint32_t command)
{
    return Control<QToolButton>(dlg, static_cast<int>(command));
}

CModuleUpdate2Dlg& OpenActive(WindowBench& bench)
{
    CModuleUpdate2Dlg& dlg = bench.Open();
    dlg.activateWindow();
    if (!QTest::qWaitForWindowActive(&dlg)) {
        qFatal("the window did not become active");
    }
    return dlg;
}

// What is cut off in the window as it is laid out now: toolbar buttons hidden behind the
// overflow arrow or given less than they ask for, labels narrower or lower than their text,
// grid cells too narrow for the text they show.
QStringList Clipped(CModuleUpdate2Dlg& dlg)
{
    QStringList clipped;
    auto* toolBar = Control<CDlgToolBar>(dlg, ids::kToolBar);
    if (auto* overflow = toolBar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        overflow != nullptr && overflow->isVisible()) {
        clipped << QStringLiteral("the toolbar shows its overflow arrow (%1 of %2 px)")
                       .arg(toolBar->width())
                       .arg(toolBar->minimumSizeHint().width());
    }
    for (QAction* action : toolBar->actions()) {
        QWidget* button = toolBar->widgetForAction(action);
        const QString name = action->iconText().replace('\n', ' ');
        if (button == nullptr || !button->isVisible() || !toolBar->rect().contains(button->geometry())) {
            clipped << QStringLiteral("button %1 is not on the toolbar").arg(name);
        } else if (button->width() < button->sizeHint().width() || button->height() < button->sizeHint().height()) {
            clipped << QStringLiteral("button %1 is cut").arg(name);
        }
    }
    for (QLabel* label : dlg.findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty()) {
            continue;
        }
        const QSize hint = label->sizeHint();
        const bool cut = label->wordWrap() ? label->heightForWidth(label->width()) > label->height()
                                           : hint.width() > label->width() || hint.height() > label->height();
        // Its parents may cut it too: a status bar pane that runs past the window's edge.
        if (cut || label->visibleRegion().boundingRect() != label->rect()) {
            clipped << QStringLiteral("label \"%1\" is cut (%2 of %3 px shown)")
                           .arg(label->text())
                           .arg(label->visibleRegion().boundingRect().width())
                           .arg(hint.width());
        }
    }
    for (QLineEdit* cell : dlg.findChildren<QLineEdit*>()) {
        if (!cell->isVisible() || cell->text().isEmpty() || cell->objectName() == ControlName(ids::kDescription)) {
            continue;
        }
        // A text that does not fit scrolls: from its start to its end is then less than its width.
        const int cursor = cell->cursorPosition();
        cell->setCursorPosition(0);
        const int start = cell->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        cell->setCursorPosition(static_cast<int>(cell->text().size()));
        const int end = cell->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        cell->setCursorPosition(cursor);
        if (end - start < cell->fontMetrics().horizontalAdvance(cell->text()) - 1) {
            clipped << QStringLiteral("cell \"%1\" is cut").arg(cell->text());
        }
    }
    return clipped;
}

}  // namespace

class KeysAndLanguagesTest : public QObject {
    Q_OBJECT

private slots:
    // The process's texts are chosen once: CTest runs the language check once per language
    // (QUORFW_TEST_LOCALE), everything else in English.
    void initTestCase()
    {
        const QByteArray locale = qgetenv("QUORFW_TEST_LOCALE");
        locale_ = locale.isEmpty() ? QStringLiteral("en_US.UTF-8") : QString::fromUtf8(locale);
        QVERIFY(UseBuiltTexts(locale_.toUtf8().constData()));
        language_ = SelectUiLanguage(locale_.toStdString()).code;
        QCOMPARE(InstallQtOwnTexts(*qApp, language_), language_ != "en");
    }

    // Scan, update, backup and restore without the mouse: the window opens with the focus on
    // the toolbar, Enter presses the focused button, the keys named in the tool tips start
    // the rest.
    void mainFlowWithTheKeyboardAlone()
    {
        WindowBench bench("keys");
        QVERIFY(bench.AddPackage("a.qup", InstallationPackageManifest("Fits", kNewerVersions)));
        CModuleUpdate2Dlg& dlg = OpenActive(bench);
        QCOMPARE(dlg.CommandAction(kCommandScan)->toolTip(), UiText(kToolbarCommands[0].toolTipId) + " (Ctrl+R)");
        QCOMPARE(dlg.CommandAction(kCommandHelp)->toolTip(), UiText(kToolbarCommands[4].toolTipId) + " (F1)");
        QCOMPARE(QApplication::focusWidget(), Button(dlg, kCommandScan));

        Press(dlg, Qt::Key_Return);
        QVERIFY(WaitForEnd(dlg));
        QCOMPARE(Control(dlg, ids::kModuleRows[2].serial)->text(), QStringLiteral("30070100003456"));

        Press(dlg, Qt::Key_U, Qt::ControlModifier);
        QVERIFY(WaitForEnd(dlg));
        QCOMPARE(bench.prompts.questions, std::vector<std::uint32_t>{kTextUpdateConfirm});
        QCOMPARE(Control(dlg, ids::kUnitRow.state)->text(), UiText(kTextStateVerified));

        const std::string backup = (bench.folder() / "keys.bin").string();
        bench.prompts.fileAnswers = {backup};
        Press(dlg, Qt::Key_B, Qt::ControlModifier);
        QVERIFY(WaitForEnd(dlg));
        QVERIFY(std::filesystem::exists(backup));

        bench.prompts.fileAnswers = {backup};
        Press(dlg, Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(WaitForEnd(dlg));
        QVERIFY(bench.prompts.Shown(kTextRestoreDone));
        QVERIFY(bench.prompts.fileAnswers.empty());
        // A disabled command's key does nothing: no Wiegand unit here.
        Press(dlg, Qt::Key_G, Qt::ControlModifier);
        QVERIFY(!dlg.OperationRunning() && !dlg.WiegandDialog().isVisible());
    }

    // The toolbar is one stop in the Tab order; the arrows, Home and End move among its
    // enabled buttons (wrapping, skipping disabled ones) and the stop follows the focus.
    void toolbarIsOneTabStopWithArrowKeys()
    {
        WindowBench bench("arrows");
        CModuleUpdate2Dlg& dlg = OpenActive(bench);
        // Nothing scanned: update, Wiegand and scanner firmware are disabled.
        QVERIFY(!Button(dlg, kCommandUpdate)->isEnabled() && !Button(dlg, kCommandDeviceFirmware)->isEnabled());
        QCOMPARE(QApplication::focusWidget(), Button(dlg, kCommandScan));
        const std::pair<Qt::Key, std::uint32_t> steps[] = {
            {Qt::Key_Right, kCommandOptions},  // past the disabled update
            {Qt::Key_Right, kCommandVersions}, {Qt::Key_End, kCommandServiceVisit},
            {Qt::Key_Right, kCommandScan},  // round to the first
            {Qt::Key_Left, kCommandServiceVisit}, {Qt::Key_Home, kCommandScan},
            {Qt::Key_Down, kCommandOptions},
        };
        for (const auto& [key, command] : steps) {
            Press(dlg, key);
            QCOMPARE(QApplication::focusWidget(), Button(dlg, command));
        }
        Press(dlg, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Control<QComboBox>(dlg, ids::kConverterSelector));
        Press(dlg, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), Button(dlg, kCommandOptions));
        int toolbarStops = 0;
        for (QToolButton* button : Control<CDlgToolBar>(dlg, ids::kToolBar)->findChildren<QToolButton*>()) {
            toolbarStops += button->focusPolicy() & Qt::TabFocus ? 1 : 0;
        }
        QCOMPARE(toolbarStops, 1);
    }

    // Enter takes a dialog's default button, Escape cancels it; a question's default and
    // Escape are both the harmless answer.
    void dialogsAnswerEnterAndEscape()
    {
        WindowBench bench("dialog-keys");
        QVERIFY(bench.AddPackage("a.qup", InstallationPackageManifest("Fits", kNewerVersions)));
        CModuleUpdate2Dlg& dlg = OpenActive(bench);
        WiegandSettings wiegand;
        wiegand.serialNumber = "10090100004321";
        wiegand.facilityCodeLength = 8;
        wiegand.userIdLength = 16;
        wiegand.RecomputeTotalBits();
        dlg.WiegandDialog().SetSettings(wiegand);
        dlg.VersionsDialog().SetPackages(dlg.model().packages);
        dlg.InfoDialog().SetPackage(dlg.model().packages.front());
        dlg.DeviceFirmwareDialog().SetPackages(dlg.model().packages);
        struct Case {
            const char* name;
            QDialog* dialog;
            bool enterAccepts;
        };
        const Case cases[] = {
            {"versions", &dlg.VersionsDialog(), true},
            {"information", &dlg.InfoDialog(), true},
            {"wiegand", &dlg.WiegandDialog(), true},
            // Nothing chosen: Enter has nothing to program and leaves it open.
            {"device firmware", &dlg.DeviceFirmwareDialog(), false},
        };
        for (const Case& c : cases) {
            for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
                c.dialog->setResult(-1);
                c.dialog->open();
                QVERIFY(QTest::qWaitForWindowActive(c.dialog));
                QWidget* focus = c.dialog->focusWidget();
                QTest::keyClick(focus != nullptr ? focus : c.dialog, key);
                const bool accepts = key == Qt::Key_Return && c.enterAccepts;
                const bool closes = key == Qt::Key_Escape || accepts;
                QVERIFY2(c.dialog->isVisible() != closes,
                         qPrintable(QStringLiteral("%1, key %2").arg(c.name).arg(key)));
                if (closes) {
                    QVERIFY2(c.dialog->result() == (accepts ? QDialog::Accepted : QDialog::Rejected), c.name);
                }
                c.dialog->reject();
            }
        }

        MessageBoxPrompts boxes;
        for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
            const auto pressInNextBox = [key] {
                QTimer::singleShot(0, [key] {
                    if (QWidget* box = QApplication::activeModalWidget()) {
                        QTest::keyClick(box->focusWidget() != nullptr ? box->focusWidget() : box, key);
                    }
                });
            };
            pressInNextBox();
            QVERIFY(!boxes.AskYesNo(&dlg, kTextStopUpdateQuestion, "Stop?"));
            pressInNextBox();
            QVERIFY(!boxes.AskOkCancel(&dlg, kTextRestoreConfirm, "Overwrite?"));
        }
    }

    // Nothing cut off at the window's default size after a scan, in each language, also
    // with two more long toolbar commands; Qt's own texts (message box buttons, the file
    // dialog, key names) speak the same language.
    void everythingFitsInTheLanguage()
    {
        struct QtTexts {
            const char* language;
            const char* yes;
            const char* ctrl;
        };
        const QtTexts table[] = {{"en", "&Yes", "Ctrl+R"},
                                 {"de", "&Ja", "Strg+R"},
                                 {"hu", "&Igen", "Ctrl+R"},
                                 {"it", "&Sì", "Ctrl+R"}};
        const auto* expected = std::find_if(std::begin(table), std::end(table),
                                            [this](const QtTexts& t) { return language_ == t.language; });
        QVERIFY(expected != std::end(table));
        const QString yes = QString::fromUtf8(expected->yes);
        const QString ctrl = QString::fromUtf8(expected->ctrl);
        const std::string& language = language_;
        QVERIFY2(UiText(kTextStationKeypad) != QStringLiteral("Keypad") || language == "en",
                 "texts not in the language");
        QMessageBox box(QMessageBox::Question, "t", "q", QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.button(QMessageBox::Yes)->text(), yes);
        QFileDialog files(nullptr, "t");
        files.setOption(QFileDialog::DontUseNativeDialog);
        auto* lookIn = files.findChild<QLabel*>(QStringLiteral("lookInLabel"));
        QVERIFY(lookIn != nullptr);
        QCOMPARE(lookIn->text() == QStringLiteral("Look in:"), language == "en");

        WindowBench bench("fit-" + language);
        // Images large enough that the update estimate after the scan runs to minutes.
        std::string manifest = InstallationPackageManifest("Fits", kNewerVersions);
        manifest.replace(manifest.find("size=12K"), 8, "size=900K");
        QVERIFY(bench.AddPackage("a.qup", manifest));
        CModuleUpdate2Dlg& dlg = bench.Open();
        QVERIFY(dlg.CommandAction(kCommandScan)->toolTip().endsWith("(" + ctrl + ")"));
        dlg.RunCommand(kCommandScan);
        QVERIFY(WaitForEnd(dlg));
        QTest::qWait(0);
        QStringList clipped = Clipped(dlg);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join("; ")));

        // Two more commands with long one-word labels: the window widens, nothing overflows.
        auto* toolBar = Control<CDlgToolBar>(dlg, ids::kToolBar);
        dlg.hide();
        for (const char* label : {"Serviceeinsatz", "Anlagenbuch"}) {
            toolBar->AddCommandButton(0, label, label)->setIcon(toolBar->ButtonIcon(0));
        }
        // As the toolbar gets them in the constructor: before the window is shown.
        dlg.show();
        QTRY_VERIFY2((clipped = Clipped(dlg)).isEmpty(), qPrintable(clipped.join("; ")));
    }

    // Each row's picture and tool tip name its station; the name column has its header;
    // the slot a scan found empty shows no picture, also after an update shows it again.
    void rowsSayWhatTheirStationIs()
    {
        WindowBench bench("stations");
        QVERIFY(bench.AddPackage("a.qup", InstallationPackageManifest("Fits", kNewerVersions)));
        CModuleUpdate2Dlg& dlg = bench.Open();
        QCOMPARE(Control<QLabel>(dlg, ids::kNameLabel)->text(), UiText(kTextModuleNameColumn));
        InstallationGrid& grid = dlg.Grid();
        QVERIFY(!grid.StationPicture(kUnitRow)->isVisible());
        dlg.RunCommand(kCommandScan);
        QVERIFY(WaitForEnd(dlg));
        const std::pair<int, QString> rows[] = {
            {kUnitRow, "Control unit, address 0x21000001"},
            {0, "Finger scanner, address 0x70123456, slot 0"},
            {1, "Finger scanner, address 0x50234567, slot 1"},
            {2, "Keypad, address 0x80345678, slot 2"},
        };
        for (const auto& [row, tip] : rows) {
            QVERIFY(grid.StationPicture(row)->isVisible());
            QCOMPARE(grid.StationPicture(row)->toolTip(), tip);
            const ids::GridRowIds& cells = row == kUnitRow ? ids::kUnitRow : ids::kModuleRows[std::size_t(row)];
            QCOMPARE(Control(dlg, cells.serial)->toolTip(), tip);
        }
        // The same kind, the same picture; another kind, another one.
        const auto image = [&](int row) { return grid.StationPicture(row)->pixmap().toImage(); };
        QCOMPARE(image(0), image(1));
        QVERIFY(image(kUnitRow) != image(0) && image(0) != image(2) && image(kUnitRow) != image(2));
        QVERIFY(!image(0).isNull());

        dlg.RunCommand(kCommandUpdate);
        QVERIFY(WaitForEnd(dlg));
        QVERIFY(grid.StationPicture(2)->isVisible());
        QVERIFY(!grid.StationPicture(3)->isVisible());
    }

    // On the simulated converter the caption and a banner say so; on a real one neither.
    void theSimulationIsSaid()
    {
        WindowBench bench("simulation");
        CModuleUpdate2Dlg& simulated = bench.Open();
        auto* banner = simulated.findChild<QLabel*>(QStringLiteral("simulationBanner"));
        QVERIFY(banner != nullptr && banner->isVisible());
        QCOMPARE(banner->text(), UiText(kTextSimulationBanner));
        QCOMPARE(simulated.windowTitle(), UiText(kTextWindowCaption) + " – SIMULATION");

        ListedConverters real({"FT0001", "sim"});
        CModuleUpdate2Dlg& window = bench.Open(&real);
        banner = window.findChild<QLabel*>(QStringLiteral("simulationBanner"));
        QVERIFY(!banner->isVisible());
        QCOMPARE(window.windowTitle(), UiText(kTextWindowCaption));
        // Choosing the simulated converter says so at once.
        auto* converters = Control<QComboBox>(window, ids::kConverterSelector);
        converters->setCurrentIndex(1);
        emit converters->activated(1);
        QVERIFY(banner->isVisible());
        QVERIFY(window.windowTitle().endsWith("SIMULATION"));
    }

private:
    QString locale_;
    std::string language_;
};

}  // namespace quorfw::test

QTEST_MAIN(quorfw::test::KeysAndLanguagesTest)
#include "KeysAndLanguagesTest.moc"
