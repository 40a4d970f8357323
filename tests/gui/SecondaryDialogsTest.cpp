/*
 * Qt tests for the Wiegand settings dialog and the device firmware dialog, driven on their own and
 * through the main window over a simulated installation. Helpers find controls by their numeric
 * ids, type over edits, click buttons near their left edge and queue an act to run once a modal
 * dialog's loop is running. Window tests first call Serve to load an installation file from the
 * data folder, then OpenScanned to scan it and clear the prompt records, so later checks see only
 * what the act under test produced. WhenShown must be set up before the command that opens the
 * dialog is triggered, because the queued act runs inside that dialog's modal loop.
 */
#include <QAction>
#include <QGroupBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <array>
#include <functional>

#include "model/MainCommands.h"
#include "base/UiStringIds.h"
#include "bus/BusCommandCodes.h"
#include "model/WiegandSettings.h"
#include "gui/CUpdDeviceDlg.h"
#include "gui/CWiegandDlg.h"
#include "gui/ControlIds.h"
#include "gui/GuiText.h"
#include "sim/FaultRule.h"
#include "sim/InstallationFile.h"
#include "tests/gui/WindowFixture.h"

namespace quorfw::test {

namespace {

namespace ids = controlid::window;
namespace wg = controlid::wiegand;
namespace buttons = controlid::buttons;
namespace firmware = controlid::firmware;

// Upper bound for each wait on a window operation; WaitForEnd gives nullopt once it passes, so a
// hung operation fails a check instead of blocking the run.
constexpr int kRunTimeoutMs = 60000;
// Checked as the station of the one configuration write in wiegandWriteReachesTheUnit.
constexpr std::uint32_t kWiegandUnitAddress = 0x21000009;
// The address whose firmware receiver the device firmware tests inspect.
constexpr std::uint32_t kScannerAddress = 0x70123456;

// Returns a placeholder text when no label named pane0 exists, so a comparison fails with a
// readable value instead of dereferencing null.
QString StatusPane0(CModuleUpdate2Dlg& dlg)
{
    auto* pane = dlg.findChild<QLabel*>(QStringLiteral("pane0"));
    return pane != nullptr ? pane->text() : QStringLiteral("<no status pane>");
}

// Replaces an edit's text by typing, as the user does: select all, then type over it.
void Type(QWidget& dialog, int id, const QString& text)
{
    QLineEdit* edit = Control(dialog, id);
    edit->selectAll();
    // keyClicks with an empty text types nothing and would leave the selected text in place;
    // Delete removes the selection, which the "an emptied edit counts 0" row depends on.
    if (text.isEmpty()) {
        QTest::keyClick(edit, Qt::Key_Delete);
    } else {
        QTest::keyClicks(edit, text);
    }
}

// "1087=8;1102=255": edits typed in this order.
void TypeAll(QWidget& dialog, const QString& edits)
{
    // SkipEmptyParts drops a trailing ';'. parts.value(1) gives an empty string when an entry has
    // no '=', so "1081=;1082=16" empties edit 1081 and then types 16 into 1082.
    for (const QString& edit : edits.split(';', Qt::SkipEmptyParts)) {
        const QStringList parts = edit.split('=');
        Type(dialog, parts[0].toInt(), parts.value(1));
    }
}

// Clicks near a button's left edge: a radio button takes clicks only on its circle and text.
void Click(QWidget& dialog, int id)
{
    QAbstractButton* button = Control<QAbstractButton>(dialog, id);
    // x is at most 8 pixels from the left edge, which lands on a radio button's circle; a button
    // narrower than 16 pixels is clicked at its centre instead.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(std::min(8, button->width() / 2), button->height() / 2));
}

// A unit in per-scanner mode with one finger scanner entry, as installation-wiegand.json.
WiegandSettings PerScannerUnit()
{
    // Per-scanner mode comes from the first scanner serial being set; the OEM code length stays 0,
    // so the dialog shows that code disabled.
    WiegandSettings s;
    s.serialNumber = "10090100004321";
    s.unitVersionText = "2.6.0.3";
    s.facilityCodeLength = 8;
    s.userIdLength = 16;
    s.facilityCode = 123;
    s.scannerSerial[0] = "93245500001111";
    s.scannerFacilityCode[0] = 17;
    // Called after the lengths are set so the total matches them; the dialog shows 26 bit for
    // these lengths.
    s.RecomputeTotalBits();
    return s;
}

// Runs act on a dialog once its modal loop runs; a dialog the act leaves open is cancelled,
// so a failing check cannot leave the test waiting.
void WhenShown(QDialog& dialog, std::function<void()> act)
{
    // The dialog is the context object, so the act is dropped if the dialog is destroyed first. A
    // zero delay runs it at the next pass of the event loop, which is the modal exec started by
    // the triggered command.
    QTimer::singleShot(0, &dialog, [&dialog, act] {
        act();
        // Rejecting an act's leftover dialog ends its exec, so the trigger call returns even when
        // a QCOMPARE inside the act returned early.
        if (dialog.isVisible()) {
            dialog.reject();
        }
    });
}

// Waits for the running operation to end: how it ended, or nothing when none ran or it
// did not end in time.
std::optional<bool> WaitForEnd(CModuleUpdate2Dlg& dlg)
{
    // With no operation running there is nothing to wait for, so a command that started nothing
    // returns at once instead of after the full timeout.
    if (!dlg.OperationRunning()) {
        return std::nullopt;
    }
    // The spy is created before control returns to the event loop, so the end signal of the
    // running operation cannot be missed.
    QSignalSpy ended(&dlg, &CModuleUpdate2Dlg::operationEnded);
    if (!ended.wait(kRunTimeoutMs)) {
        return std::nullopt;
    }
    // The first argument of the first emission is whether the operation succeeded.
    return ended.first().first().toBool();
}

// An installation the bench's simulated converter serves, reachable for the checks.
struct Served {
    // Shared with the bench, so the tests can read its commands, firmware receivers and faults
    // after the window has worked on it.
    std::shared_ptr<SimInstallation> installation;
    // The clock's time when the installation's own time began.
    std::uint64_t originMs = 0;

    // Installation time in microseconds: with the clock at 12,500 ms and an origin of 12,000 ms
    // this gives 500,000.
    [[nodiscard]] std::uint64_t NowUs(WindowBench& bench) const { return (bench.clock.NowMs() - originMs) * 1000; }
};

// The bench's simulated converter serving an installation file of data/.
Served Serve(WindowBench& bench, const std::string& file)
{
    std::string error;
    const auto config = InstallationFile::Load(std::filesystem::path(QUORFW_SOURCE_DATA_FOLDER) / file, error);
    // qFatal ends the whole test program, so a missing or broken data file stops every later test
    // as well as this one.
    if (!config) {
        qFatal("%s: %s", file.c_str(), error.c_str());
    }
    bench.Replace(*config, 7);
    // The origin is read right after Replace and before serving, and NowUs later counts from it.
    Served served{bench.installation, bench.clock.NowMs()};
    if (!bench.ServeOn(bench.hub)) {
        qFatal("the simulated converter cannot be replaced");
    }
    return served;
}

// Opens the window on the installation and scans it; the reminder of the first start is
// forgotten.
CModuleUpdate2Dlg& OpenScanned(WindowBench& bench)
{
    CModuleUpdate2Dlg& dlg = bench.Open();
    dlg.CommandAction(kCommandScan)->trigger();
    if (!WaitForEnd(dlg)) {
        qFatal("the scan did not run to its end");
    }
    // The three prompt records are cleared together so their front entries stay paired; later
    // tests compare the id, text and look of the first message.
    bench.prompts.messages.clear();
    bench.prompts.messageLooks.clear();
    bench.prompts.messageTexts.clear();
    return dlg;
}

// Builds a package manifest text. A device firmware package is type 5, and the last part of its
// version is the name's first letter counted from 'A', so "C" gives 6.5.0.2. Any other package is
// type 6 with a fixed version.
std::string Manifest(const std::string& name, bool deviceFirmware)
{
    std::string m = "format = 7\nkey = 0x5D2E8A10\nheader = long\ntitle = " + name + " title\nname = " + name +
                    "\narticles = 100301 932455\n";
    if (deviceFirmware) {
        return m + "[type 5]\nversion = 6.5.0." + std::to_string(name[0] - 'A') +
               "\ndata = generate module size=12K seed=55\n";
    }
    return m + "[type 6]\nversion = 3.0.5.0\ndata = generate module size=2K seed=62\n";
}

std::string ReadDataFile(const std::string& name)
{
    // Reads the whole file as bytes; a file that cannot be opened gives an empty string.
    std::ifstream in(std::filesystem::path(QUORFW_SOURCE_DATA_FOLDER) / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::size_t Occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    // Searching resumes after each match, so matches never overlap: "aa" in "aaaa" counts 2, not
    // 3. The tests use this to prove an outcome line was logged exactly once.
    for (std::size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + part.size())) {
        ++count;
    }
    return count;
}

}  // namespace

// Each slot builds its own dialog or bench; slots with a _data twin run once per row that twin
// adds.
class SecondaryDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(SetUpUiStrings(QUORFW_SOURCE_LANG_FOLDER, "en_US.UTF-8")); }

    void wiegandDialogShowsTheUnitInItsMode()
    {
        ScriptedPrompts prompts;
        // The dialog is driven on its own here, with scripted prompts and no main window.
        CWiegandDlg dialog(prompts);
        dialog.SetSettings(PerScannerUnit());
        dialog.show();

        // The labels of scanners 2 to 4 are expected at the string ids that follow scanner 1's
        // label.
        const std::pair<int, std::uint32_t> labels[] = {{wg::kSerialLabel, kTextWiegandSerialLabel},
                                                        {wg::kVersionLabel, kTextWiegandVersionLabel},
                                                        {wg::kOemCodeLengthLabel, kTextWiegandOemCodeLengthLabel},
                                                        {wg::kOemCodeLabel, kTextWiegandOemCodeLabel},
                                                        {wg::kFacilityCodeLengthLabel,
                                                         kTextWiegandFacilityCodeLengthLabel},
                                                        {wg::kUserIdLengthLabel, kTextWiegandUserIdLengthLabel},
                                                        {wg::kSerialColumn, kTextWiegandSerialColumn},
                                                        {wg::kFacilityCodeColumn, kTextWiegandFacilityCodeColumn},
                                                        {wg::kScannerLabels[0], kTextWiegandScanner1Label},
                                                        {wg::kScannerLabels[1], kTextWiegandScanner1Label + 1},
                                                        {wg::kScannerLabels[2], kTextWiegandScanner1Label + 2},
                                                        {wg::kScannerLabels[3], kTextWiegandScanner1Label + 3}};
        for (const auto& [id, text] : labels) {
            QCOMPARE(Control<QLabel>(dialog, id)->text(), UiText(text));
        }
        QCOMPARE(Control<QGroupBox>(dialog, wg::kProtocolGroup)->title(), UiText(kTextWiegandProtocolGroup));
        QCOMPARE(Control<QRadioButton>(dialog, wg::kPerScannerRadio)->text(), UiText(kTextWiegandPerScannerRadio));
        // The single-code radio shows a literal text, not a UI string.
        QCOMPARE(Control<QRadioButton>(dialog, wg::kSingleCodeRadio)->text(), QStringLiteral("FacilityCode:"));
        QCOMPARE(Control<QPushButton>(dialog, buttons::kOk)->text(), UiText(kTextWiegandOk));
        QCOMPARE(Control<QPushButton>(dialog, buttons::kCancel)->text(), UiText(2102));
        QCOMPARE(Control<QLabel>(dialog, wg::kSerial)->text(), QStringLiteral("10090100004321"));
        QCOMPARE(Control<QLabel>(dialog, wg::kVersion)->text(), QStringLiteral("2.6.0.3"));

        // Lengths and the OEM code (disabled: its length is 0), the total frame length.
        QCOMPARE(Control(dialog, wg::kOemCodeLength)->text(), QStringLiteral("0"));
        QCOMPARE(Control(dialog, wg::kOemCode)->text(), QStringLiteral("0"));
        QVERIFY(!Control(dialog, wg::kOemCode)->isEnabled());
        QCOMPARE(Control(dialog, wg::kFacilityCodeLength)->text(), QStringLiteral("8"));
        QCOMPARE(Control(dialog, wg::kUserIdLength)->text(), QStringLiteral("16"));
        // The total is computed by the dialog, so its edit is read-only; 26 bit for lengths 8, 16
        // and 0.
        QCOMPARE(Control(dialog, wg::kTotalLength)->text(), QStringLiteral("26 bit"));
        QVERIFY(Control(dialog, wg::kTotalLength)->isReadOnly());
        // Per-scanner mode, because the first scanner entry is set.
        QVERIFY(Control<QRadioButton>(dialog, wg::kPerScannerRadio)->isChecked());
        QVERIFY(!Control<QRadioButton>(dialog, wg::kSingleCodeRadio)->isChecked());
        QVERIFY(!Control(dialog, wg::kFacilityCode)->isEnabled());
        QCOMPARE(Control(dialog, wg::kFacilityCode)->text(), QString());
        QCOMPARE(Control(dialog, wg::kScannerSerials[0])->text(), QStringLiteral("93245500001111"));
        QCOMPARE(Control(dialog, wg::kScannerFacilityCodes[0])->text(), QStringLiteral("17"));
        QCOMPARE(Control(dialog, wg::kScannerSerials[1])->text(), QString());
        QVERIFY(Control(dialog, wg::kScannerSerials[1])->isEnabled() &&
                Control(dialog, wg::kScannerFacilityCodes[3])->isEnabled());
    }

    void wiegandModesEnableAndEmptyTheirEdits()
    {
        ScriptedPrompts prompts;
        CWiegandDlg dialog(prompts);
        dialog.SetSettings(PerScannerUnit());
        dialog.show();
        // Every scanner serial and facility code edit, checked together when the mode changes.
        std::vector<int> scannerEdits(wg::kScannerSerials.begin(), wg::kScannerSerials.end());
        scannerEdits.insert(scannerEdits.end(), wg::kScannerFacilityCodes.begin(), wg::kScannerFacilityCodes.end());

        // Row 1 is typed into before switching modes; back in per-scanner mode it is empty again,
        // so the typed serial is not kept across the switch.
        Type(dialog, wg::kScannerSerials[1], "93245500002222");
        Click(dialog, wg::kSingleCodeRadio);
        for (int id : scannerEdits) {
            QVERIFY2(Control(dialog, id)->text().isEmpty() && !Control(dialog, id)->isEnabled(),
                     qPrintable(QString::number(id)));
        }
        QVERIFY(Control(dialog, wg::kFacilityCode)->isEnabled());
        // Single-code mode shows the unit's one facility code, 123.
        QCOMPARE(Control(dialog, wg::kFacilityCode)->text(), QStringLiteral("123"));

        // Back in per-scanner mode the scanners show the unit's entries again.
        Click(dialog, wg::kPerScannerRadio);
        QVERIFY(!Control(dialog, wg::kFacilityCode)->isEnabled());
        QCOMPARE(Control(dialog, wg::kFacilityCode)->text(), QString());
        QCOMPARE(Control(dialog, wg::kScannerSerials[0])->text(), QStringLiteral("93245500001111"));
        QCOMPARE(Control(dialog, wg::kScannerSerials[1])->text(), QString());
        QVERIFY(Control(dialog, wg::kScannerSerials[1])->isEnabled());

        // Confirmed in single-code mode: no scanner entries, the one facility code kept.
        Click(dialog, wg::kSingleCodeRadio);
        Click(dialog, buttons::kOk);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Accepting in single-code mode stores default-valued scanner arrays and keeps the
        // facility code.
        QVERIFY(!dialog.Settings().PerScannerMode());
        QCOMPARE(dialog.Settings().facilityCode, std::uint16_t{123});
        QCOMPARE(dialog.Settings().scannerSerial, (std::array<std::string, kWiegandScanners>{}));
        QCOMPARE(dialog.Settings().scannerFacilityCode, (std::array<std::uint16_t, kWiegandScanners>{}));
    }

    void wiegandOemCodeFollowsItsLength()
    {
        ScriptedPrompts prompts;
        CWiegandDlg dialog(prompts);
        dialog.SetSettings(PerScannerUnit());
        dialog.show();

        Type(dialog, wg::kOemCodeLength, "8");
        QVERIFY(Control(dialog, wg::kOemCode)->isEnabled());
        Type(dialog, wg::kOemCode, "55");
        // 8 (facility code) + 16 (user ID) + 8 (OEM code) + 2 gives 34; the first row of the data
        // table gives 26 for the same lengths with OEM length 0.
        QCOMPARE(Control(dialog, wg::kTotalLength)->text(), QStringLiteral("34 bit"));
        Type(dialog, wg::kOemCodeLength, "0");
        QVERIFY(!Control(dialog, wg::kOemCode)->isEnabled());
        // Setting the length back to 0 disables the OEM code and resets it to 0, and 0 is what OK
        // stores.
        QCOMPARE(Control(dialog, wg::kOemCode)->text(), QStringLiteral("0"));
        QCOMPARE(Control(dialog, wg::kTotalLength)->text(), QStringLiteral("26 bit"));
        Click(dialog, buttons::kOk);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.Settings().oemCodeLength, std::uint8_t{0});
        QCOMPARE(dialog.Settings().oemCode, std::uint8_t{0});
    }

    void wiegandTotalFrameLength_data()
    {
        QTest::addColumn<QString>("edits");
        QTest::addColumn<QString>("total");
        // Edit ids as the row names use them: 1081 is the facility code length, 1082 the user ID
        // length and 1087 the OEM code length. The rows expect the sum plus 2.
        QTest::newRow("8/16/0") << "1081=8;1082=16;1087=0"
                                << "26 bit";
        // With every length 0 the total is an empty text, not "2 bit".
        QTest::newRow("all 0") << "1081=0;1082=0;1087=0"
                               << "";
        // An OEM length of 260 is counted as 4, giving 4 + 2 = 6 bit.
        QTest::newRow("OEM code length 260 counts as 4") << "1081=0;1082=0;1087=260"
                                                         << "6 bit";
        // "1x" is no number and counts 0 while typing: 8 + 0 + 0 + 2 = 10 bit.
        QTest::newRow("no number counts 0 while typing") << "1081=8;1082=1x;1087=0"
                                                         << "10 bit";
        QTest::newRow("an emptied edit counts 0") << "1081=;1082=16;1087=0"
                                                  << "18 bit";
    }

    void wiegandTotalFrameLength()
    {
        QFETCH(QString, edits);
        QFETCH(QString, total);
        ScriptedPrompts prompts;
        CWiegandDlg dialog(prompts);
        dialog.SetSettings(PerScannerUnit());
        dialog.show();
        TypeAll(dialog, edits);
        QCOMPARE(Control(dialog, wg::kTotalLength)->text(), total);
    }

    void wiegandOkChecksTheEdits_data()
    {
        QTest::addColumn<int>("radio");  // 0: the unit's per-scanner mode kept
        QTest::addColumn<QString>("edits");
        QTest::addColumn<int>("failing");  // the edit with the focus; 0: the dialog closes

        // 1102 is the OEM code edit; with 8 bits, 255 is its largest value.
        QTest::newRow("OEM code 255 fits 8 bits") << 0 << "1087=8;1102=255" << 0;
        QTest::newRow("OEM code length 34") << 0 << "1087=34" << 1087;
        QTest::newRow("user ID length 34") << 0 << "1082=34" << 1082;
        // 1082 is typed first but 1081 holds the focus, so the dialog checks the edits in its own
        // order, not the typing order.
        QTest::newRow("the first failing length wins") << 0 << "1082=40;1081=99" << 1081;
        QTest::newRow("user ID length 33 passes") << 0 << "1082=33" << 0;
        // A length of 32 itself passes; the focus goes to the code edit instead.
        QTest::newRow("OEM code length 32 fails every code") << 0 << "1087=32" << 1102;
        QTest::newRow("length 260 is 4: 15 fits") << 0 << "1087=260;1102=15" << 0;
        QTest::newRow("length 260 is 4: 16 does not") << 0 << "1087=260;1102=16" << 1102;
        // 1084 is the radio that switches to single-code mode, and 1100 is the one facility code
        // edit.
        QTest::newRow("single code 65535 with 16 bits") << 1084 << "1081=16;1100=65535" << 0;
        QTest::newRow("single code 256 with 8 bits") << 1084 << "1100=256" << 1100;
        QTest::newRow("single code with length 33") << 1084 << "1081=33" << 1100;
        // Unlike the single code in the row below, a scanner code of 256 passes with an 8-bit
        // facility code length; the rows expect 257 to fail.
        QTest::newRow("scanner code 256 with 8 bits passes") << 0 << "1091=93245500002222;1093=256" << 0;
        QTest::newRow("scanner code 257") << 0 << "1099=257" << 1099;
        QTest::newRow("13-character scanner serial") << 0 << "1094=9324550000333" << 1094;
        // The one facility code is 0, disabled and empty here: only its length can be corrected.
        QTest::newRow("per scanner with facility code length 33") << 0 << "1081=33" << 1081;
        QTest::newRow("a text that is no number") << 1085 << "1082=1x" << 1082;
    }

    void wiegandOkChecksTheEdits()
    {
        QFETCH(int, radio);
        QFETCH(QString, edits);
        QFETCH(int, failing);
        ScriptedPrompts prompts;
        CWiegandDlg dialog(prompts);
        dialog.SetSettings(PerScannerUnit());
        dialog.show();
        if (radio != 0) {
            Click(dialog, radio);
        }
        TypeAll(dialog, edits);
        Click(dialog, buttons::kOk);

        // A failing id of 0 expects the dialog closed, accepted and with no message shown.
        if (failing == 0) {
            QVERIFY(!dialog.isVisible());
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QVERIFY(prompts.messages.empty());
            return;
        }
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.focusWidget() != nullptr);
        // The failing edit is identified by its object name, which is its numeric control id.
        QCOMPARE(dialog.focusWidget()->objectName(), QString::number(failing));
        QCOMPARE(prompts.messages, std::vector<std::uint32_t>{kTextWiegandInvalid});
        QCOMPARE(prompts.messageTexts.front(), LoadUiString(kTextWiegandInvalid));
        // Exactly one plain message with the invalid text, checked against the string loaded from
        // its id.
        QVERIFY(prompts.messageLooks.front() == MessageLook::Plain);
    }

    void commandsFollowTheScannedInstallation_data()
    {
        QTest::addColumn<QString>("installation");
        QTest::addColumn<bool>("wiegand");
        QTest::addColumn<bool>("deviceFirmware");
        QTest::newRow("unit of type 9") << "installation-wiegand.json" << true << false;
        QTest::newRow("scanner 932455 in slot 0") << "installation-scanner.json" << false << true;
        QTest::newRow("other modules") << "installation-default.json" << false << false;
    }

    void commandsFollowTheScannedInstallation()
    {
        QFETCH(QString, installation);
        QFETCH(bool, wiegand);
        QFETCH(bool, deviceFirmware);
        WindowBench bench("rules");
        (void)Serve(bench, installation.toStdString());
        CModuleUpdate2Dlg& dlg = bench.Open();
        // Before any scan both commands are disabled, whatever the installation holds.
        QVERIFY(!dlg.CommandAction(kCommandWiegand)->isEnabled());
        QVERIFY(!dlg.CommandAction(kCommandDeviceFirmware)->isEnabled());

        dlg.CommandAction(kCommandScan)->trigger();
        // has_value only proves the scan ended in time; its outcome is not checked.
        QVERIFY(WaitForEnd(dlg).has_value());
        QCOMPARE(dlg.CommandAction(kCommandWiegand)->isEnabled(), wiegand);
        QCOMPARE(dlg.CommandAction(kCommandDeviceFirmware)->isEnabled(), deviceFirmware);
    }

    void wiegandCancelChangesNothing()
    {
        WindowBench bench("wiegand-cancel");
        const auto installation = Serve(bench, "installation-wiegand.json").installation;
        CModuleUpdate2Dlg& dlg = OpenScanned(bench);
        const DisplayedInstallation before = dlg.model().displayed;

        // The act runs inside the trigger call below, so when trigger returns the dialog has
        // closed after the Cancel click.
        WhenShown(dlg.WiegandDialog(), [&] {
            TypeAll(dlg.WiegandDialog(), "1087=8;1102=9");
            Click(dlg.WiegandDialog(), buttons::kCancel);
        });
        dlg.CommandAction(kCommandWiegand)->trigger();
        QVERIFY(!dlg.OperationRunning());
        QVERIFY(dlg.model().displayed.unitInformation == before.unitInformation);
        QVERIFY(dlg.model().displayed.unitExtraBlock == before.unitExtraBlock);
        // Cancel sends nothing to the installation and leaves the displayed unit as scanned.
        QVERIFY(installation->Commands().ParameterWrites().empty());
        QVERIFY(dlg.CommandAction(kCommandWiegand)->isEnabled());
    }

    void wiegandWriteReachesTheUnit()
    {
        WindowBench bench("wiegand-write");
        const Served served = Serve(bench, "installation-wiegand.json");
        const auto& installation = served.installation;
        CModuleUpdate2Dlg& dlg = OpenScanned(bench);
        // Read before the write so the user ID length, which the act never types, can be expected
        // unchanged in the written value.
        const WiegandSettings scanned = WiegandSettingsFromUnit(dlg.model().displayed);
        QCOMPARE(scanned.serialNumber, std::string("10090100004321"));

        WhenShown(dlg.WiegandDialog(), [&] {
            CWiegandDlg& dialog = dlg.WiegandDialog();
            QCOMPARE(Control<QLabel>(dialog, wg::kSerial)->text(), QStringLiteral("10090100004321"));
            QVERIFY(Control<QRadioButton>(dialog, wg::kPerScannerRadio)->isChecked());
            TypeAll(dialog, "1087=8;1102=200");
            Click(dialog, wg::kSingleCodeRadio);
            TypeAll(dialog, "1081=10;1100=300");
            Click(dialog, buttons::kOk);
        });
        // The unit calls for the tool, which answers from the Wiegand address.
        installation->Commands().StartUnitAnnouncements(served.NowUs(bench));
        dlg.CommandAction(kCommandWiegand)->trigger();
        // The write runs on after the dialog has closed, and its command stays disabled until it
        // ends.
        QVERIFY(dlg.OperationRunning());
        QVERIFY(!dlg.CommandAction(kCommandWiegand)->isEnabled());
        // A pick while the write runs would not reach the next operation: no picks then.
        QVERIFY(!Control<QComboBox>(dlg, ids::kConverterSelector)->isEnabled() &&
                !Control<QComboBox>(dlg, ids::kPackageSelector)->isEnabled());
        QCOMPARE(WaitForEnd(dlg), std::optional<bool>(true));
        QVERIFY(Control<QComboBox>(dlg, ids::kConverterSelector)->isEnabled() &&
                Control<QComboBox>(dlg, ids::kPackageSelector)->isEnabled());

        // Single-code mode: four empty scanner entries, the one facility code 300.
        std::vector<std::uint8_t> expected(72, 0);
        expected[0] = 2;
        expected[1] = 10;
        expected[2] = scanned.userIdLength;
        expected[3] = 8;
        expected[4] = 200;
        expected[6] = 300 & 0xFF;
        expected[7] = 300 >> 8;
        std::vector<SimParameterWrite> writes;
        // Only writes of the configuration operand count, and exactly one must reach the unit,
        // sent from the tool's address for units.
        for (const SimParameterWrite& write : installation->Commands().ParameterWrites()) {
            if (write.number == kUnitConfigurationOperand) {
                writes.push_back(write);
            }
        }
        QCOMPARE(writes.size(), std::size_t{1});
        QCOMPARE(writes[0].station, kWiegandUnitAddress);
        QCOMPARE(writes[0].source, kToolAddressForUnit);
        QCOMPARE(writes[0].value, expected);

        // The displayed unit holds what was written; the display was not reset.
        const WiegandSettings stored = WiegandSettingsFromUnit(dlg.model().displayed);
        QCOMPARE(stored.facilityCode, std::uint16_t{300});
        QVERIFY(!stored.PerScannerMode());
        QVERIFY(Control(dlg, ids::kUnitRow.serial)->isVisible());
        QCOMPARE(Control(dlg, ids::kUnitRow.serial)->text(), QStringLiteral("10090100004321"));

        // The outcome in the status bar and once in the log; no message box for it.
        const std::string outcome = LoadUiString(kTextWiegandWritten);
        QCOMPARE(StatusPane0(dlg), QString::fromStdString(outcome));
        // Matching with the newline counts whole log lines, so the outcome must appear exactly
        // once.
        QCOMPARE(Occurrences(bench.ReadFile("UpdateLog.txt"), outcome + "\n"), std::size_t{1});
        QVERIFY(bench.prompts.messages.empty());
        QVERIFY(dlg.CommandAction(kCommandWiegand)->isEnabled());
    }

    void deviceFirmwareListsPackagesLastFirst()
    {
        WindowBench bench("device-list");
        (void)Serve(bench, "installation-scanner.json");
        for (const char* name : {"A", "B", "C"}) {
            QVERIFY(bench.AddPackage(std::string(name) + ".qup", Manifest(name, true)));
        }
        QVERIFY(bench.AddPackage("D.qup", Manifest("D", false)));
        CModuleUpdate2Dlg& dlg = OpenScanned(bench);
        // The folder gives its files in no set order: the list in the order A, B, C, D.
        auto& packages = dlg.model().packages;
        std::sort(packages.begin(), packages.end(),
                  [](const UpdateFile& a, const UpdateFile& b) { return a.GetName() < b.GetName(); });
        QCOMPARE(packages.size(), std::size_t{4});

        WhenShown(dlg.DeviceFirmwareDialog(), [&] {
            CUpdDeviceDlg& dialog = dlg.DeviceFirmwareDialog();
            auto* list = Control<QTreeWidget>(dialog, firmware::kPackageList);
            const QStringList headers = {UiText(kTextColumnTitle), UiText(kTextColumnName),
                                         UiText(kTextColumnSection3)};
            const int widths[] = {160, 80, 80};
            for (int column = 0; column < 3; ++column) {
                QCOMPARE(list->headerItem()->text(column), headers[column]);
                // Column widths are minimums, so wider layouts still pass.
                QVERIFY(list->columnWidth(column) >= widths[column]);
            }
            // D is a type 6 package and is left out, so only the three device firmware packages
            // are listed.
            QCOMPARE(list->topLevelItemCount(), 3);
            // The rows run C, B, A, the reverse of the model's sorted order.
            const char* rows[][3] = {{"C title", "C", "6.5.0.2"},
                                     {"B title", "B", "6.5.0.1"},
                                     {"A title", "A", "6.5.0.0"}};
            for (int row = 0; row < 3; ++row) {
                for (int column = 0; column < 3; ++column) {
                    QCOMPARE(list->topLevelItem(row)->text(column), QString::fromLatin1(rows[row][column]));
                }
            }
            QVERIFY(list->selectionBehavior() == QAbstractItemView::SelectRows);
            // Without a chosen row there is nothing to program: OK is disabled.
            QVERIFY(list->selectedItems().isEmpty());
            QPushButton* ok = Control<QPushButton>(dialog, buttons::kOk);
            QVERIFY(!ok->isEnabled());
            // A click on the disabled OK does nothing, and the dialog stays open.
            Click(dialog, buttons::kOk);
            QVERIFY(dialog.isVisible());
            // A chosen row: OK asks, naming the scanner, its version and the new one; Cancel
            // of that question leaves the dialog open and nothing chosen.
            list->setCurrentItem(list->topLevelItem(1));
            QVERIFY(ok->isEnabled());
            // The next OK/Cancel question is answered with Cancel, so nothing is chosen.
            bench.prompts.okCancelAnswer = false;
            Click(dialog, buttons::kOk);
            QVERIFY(dialog.isVisible());
            QCOMPARE(bench.prompts.questions, std::vector<std::uint32_t>{kTextDeviceFirmwareConfirm});
            QVERIFY(dialog.ChosenPackage() == nullptr);
            Click(dialog, buttons::kCancel);
        });
        dlg.CommandAction(kCommandDeviceFirmware)->trigger();
        // Cancelling the dialog starts no operation.
        QVERIFY(!dlg.OperationRunning());
        QVERIFY(dlg.DeviceFirmwareDialog().ChosenPackage() == nullptr);
    }

    void deviceFirmwareProgrammedThroughTheWindow()
    {
        WindowBench bench("device-program");
        const auto installation = Serve(bench, "installation-scanner.json").installation;
        QVERIFY(bench.AddPackage("device-firmware.qup", ReadDataFile("device-firmware.qupm")));
        QVERIFY(bench.AddPackage("older.qup", Manifest("A", true)));
        CModuleUpdate2Dlg& dlg = OpenScanned(bench);

        WhenShown(dlg.DeviceFirmwareDialog(), [&] {
            auto* list = Control<QTreeWidget>(dlg.DeviceFirmwareDialog(), firmware::kPackageList);
            // Found by the title column, which comes from the package manifest in the data folder.
            const auto found = list->findItems(QStringLiteral("Scanner firmware 6.5.0.0"), Qt::MatchExactly, 0);
            QCOMPARE(found.size(), qsizetype{1});
            // A double click as the window system delivers it: the first click, then the second.
            const QPoint row = list->visualItemRect(found.front()).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row);
        });
        dlg.CommandAction(kCommandDeviceFirmware)->trigger();
        QVERIFY(dlg.OperationRunning());
        // The chosen package's name is not its title: the list shows titles in column 0.
        QCOMPARE(dlg.DeviceFirmwareDialog().ChosenPackage()->GetName(), std::string("Device firmware 932455"));
        QVERIFY(!Control<QComboBox>(dlg, ids::kConverterSelector)->isEnabled() &&
                !Control<QComboBox>(dlg, ids::kPackageSelector)->isEnabled());
        QCOMPARE(WaitForEnd(dlg), std::optional<bool>(true));
        QVERIFY(Control<QComboBox>(dlg, ids::kConverterSelector)->isEnabled() &&
                Control<QComboBox>(dlg, ids::kPackageSelector)->isEnabled());
        const SimTransferReceiver* receiver = installation->Firmware().Receiver(kScannerAddress);
        // The scanner's receiver got a device container and committed it exactly once.
        QVERIFY(receiver != nullptr && receiver->WasDeviceContainer());
        QCOMPARE(receiver->Count().commits, std::uint32_t{1});

        QCOMPARE(bench.prompts.questions, std::vector<std::uint32_t>{kTextDeviceFirmwareConfirm});
        QCOMPARE(bench.prompts.questionTexts.front(),
                 FormatUiString(kTextDeviceFirmwareConfirm, "93245500001234", "6.4.9.1", "6.5.0.0"));
        // Slot 0's row shows what the scanner reports after its restart, without a scan.
        QCOMPARE(Control(dlg, ids::kModuleRows[0].version)->text(), QStringLiteral("6.5.0.0"));
        const std::string outcome = FormatUiString(kTextDeviceFirmwareProgrammed, "6.5.0.0");
        QCOMPARE(bench.prompts.messages, std::vector<std::uint32_t>{kTextDeviceFirmwareProgrammed});
        QCOMPARE(bench.prompts.messageTexts.front(), outcome);
        QVERIFY(bench.prompts.messageLooks.front() == MessageLook::Information);
        QCOMPARE(StatusPane0(dlg), QString::fromStdString(outcome));
        QCOMPARE(Occurrences(bench.ReadFile("UpdateLog.txt"), outcome + "\n"), std::size_t{1});
        // The progress timer has stopped with the transfer; the bar is back at 0.
        QVERIFY(!dlg.findChild<QTimer*>(QStringLiteral("timer1"))->isActive());
        QCOMPARE(Control<QProgressBar>(dlg, ids::kProgress)->value(), 0);
        QVERIFY(dlg.CommandAction(kCommandDeviceFirmware)->isEnabled());

        // Once restarted, the scanner shows its new version at the next scan.
        bench.clock.AdvanceMs(5000);
        dlg.CommandAction(kCommandScan)->trigger();
        QVERIFY(WaitForEnd(dlg).has_value());
        QCOMPARE(Control(dlg, ids::kModuleRows[0].serial)->text(), QStringLiteral("93245500001234"));
        QCOMPARE(Control(dlg, ids::kModuleRows[0].version)->text(), QStringLiteral("6.5.0.0"));
        // The new firmware was installed exactly once, with no second transfer from the scan.
        QCOMPARE(installation->Firmware().Installs(kScannerAddress), std::uint32_t{1});
    }

    void deviceFirmwareNotProgrammedIsShownAsAnError()
    {
        WindowBench bench("device-silent");
        const Served served = Serve(bench, "installation-scanner.json");
        QVERIFY(bench.AddPackage("device-firmware.qup", ReadDataFile("device-firmware.qupm")));
        CModuleUpdate2Dlg& dlg = OpenScanned(bench);
        // The installation falls silent after the scan.
        FaultRule silence;
        silence.type = FaultType::Silence;
        // NowUs / 1000 converts installation time back to milliseconds, and the silence lasts
        // 3,600,000 ms, one hour, well past any timeout here.
        silence.fromMs = served.NowUs(bench) / 1000;
        silence.untilMs = silence.fromMs + 3'600'000;
        served.installation->Faults().Add(silence);

        WhenShown(dlg.DeviceFirmwareDialog(), [&] {
            auto* list = Control<QTreeWidget>(dlg.DeviceFirmwareDialog(), firmware::kPackageList);
            // Only one device firmware package is present, so row 0 is that package.
            list->setCurrentItem(list->topLevelItem(0));
            Click(dlg.DeviceFirmwareDialog(), buttons::kOk);
        });
        dlg.CommandAction(kCommandDeviceFirmware)->trigger();
        // The operation ended in time and reported failure.
        QCOMPARE(WaitForEnd(dlg), std::optional<bool>(false));

        const std::string outcome = LoadUiString(kTextNothingSentNoUnit);
        QCOMPARE(bench.prompts.messages, std::vector<std::uint32_t>{kTextNothingSentNoUnit});
        QVERIFY(bench.prompts.messageLooks.front() == MessageLook::Error);
        QCOMPARE(StatusPane0(dlg), QString::fromStdString(outcome));
        QCOMPARE(Occurrences(bench.ReadFile("UpdateLog.txt"), outcome + "\n"), std::size_t{1});
        // The silence let no transfer start at the scanner.
        QVERIFY(served.installation->Firmware().Receiver(kScannerAddress)->Count().starts == 0);
    }
};

}  // namespace quorfw::test

// QTEST_MAIN creates the application and runs every private slot in declaration order, each
// data-driven slot once per row.
QTEST_MAIN(quorfw::test::SecondaryDialogsTest)
#include "SecondaryDialogsTest.moc"
