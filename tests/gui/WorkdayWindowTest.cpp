#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include "base/UiStringIds.h"
#include "gui/ControlIds.h"
#include "gui/ConverterFollower.h"
#include "gui/GuiText.h"
#include "gui/LogPane.h"
#include "model/MainCommands.h"
#include "model/UpdateLog.h"
#include "sim/InstallationFile.h"
#include "tests/gui/WindowFixture.h"

namespace quorfw::test {

namespace {

namespace ids = controlid::window;

constexpr int kRunTimeoutMs = 60000;

QStringList PaneLines(CModuleUpdate2Dlg& dlg)
{
    return dlg.Log().Lines().toPlainText().split('\n', Qt::SkipEmptyParts);
}

// The lines of the update log file, as the pane shows them.
QStringList FileLines(const WindowBench& bench)
{
    QStringList lines = QString::fromStdString(bench.ReadFile(std::string(kUpdateLogFileName))).split('\n');
    for (QString& line : lines) {
        line.remove('\r');
    }
    lines.removeAll(QString());
    return lines;
}

// The simulated installation plus converters that can be plugged in and pulled out; these
// never open, the simulated one does.
class PluggableConverters final : public Transport {
public:
    explicit PluggableConverters(Transport& sim) : sim_(sim) {}
    std::vector<std::string> plugged;

    std::vector<std::string> Enumerate() override
    {
        std::vector<std::string> ids = plugged;
        for (const std::string& id : sim_.Enumerate()) {
            ids.push_back(id);
        }
        return ids;
    }
    bool Open(const std::string& id, std::uint32_t baud) override { return id == "sim" && sim_.Open(id, baud); }
    void Close() override { sim_.Close(); }
    bool IsOpen() const override { return sim_.IsOpen(); }
    bool Write(std::span<const std::uint8_t> bytes) override { return sim_.Write(bytes); }
    std::optional<std::vector<std::uint8_t>> ReadFrame(std::uint32_t timeoutMs) override
    {
        return sim_.ReadFrame(timeoutMs);
    }

private:
    Transport& sim_;
};

QStringList SelectorTexts(CModuleUpdate2Dlg& dlg)
{
    QComboBox* selector = Control<QComboBox>(dlg, ids::kConverterSelector);
    QStringList texts;
    for (int i = 0; i < selector->count(); ++i) {
        texts << selector->itemText(i);
    }
    return texts;
}

QString Chosen(CModuleUpdate2Dlg& dlg)
{
    return Control<QComboBox>(dlg, ids::kConverterSelector)->currentText();
}

// Drops local files on the window as the desktop does, and lets the window handle them.
bool DropFiles(CModuleUpdate2Dlg& dlg, const std::vector<std::filesystem::path>& files)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const auto& file : files) {
        urls << QUrl::fromLocalFile(QString::fromStdString(file.string()));
    }
    data.setUrls(urls);
    const QPointF centre(dlg.width() / 2.0, dlg.height() / 2.0);
    QDragEnterEvent enter(centre.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dlg, &enter);
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent drop(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dlg, &drop);
    return drop.isAccepted();
}

}  // namespace

class WorkdayWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(UseBuiltEnglishTexts()); }

    // The pane shows what the update log file gets, as it is written; a failed step opens it,
    // and its lines can be copied.
    void theLogPaneFollowsTheUpdateLogAndOpensOnAFailure()
    {
        WindowBench bench("log-pane");
        const char* source = std::getenv("QUORFW_SOURCE_DIR");
        std::string error;
        // The unit comes back verified, the three modules do not.
        const auto outcomes = InstallationFile::Load(std::filesystem::path(source != nullptr ? source : ".") / "data" /
                                                         "installation-outcomes.json",
                                                     error);
        QVERIFY2(outcomes.has_value(), error.c_str());
        bench.Replace(*outcomes, 7);
        QVERIFY(bench.ServeOn(bench.hub));
        QVERIFY(bench.AddPackage("a.qup",
                                 InstallationPackageManifest("Fits", {"2.5.4.0", "6.4.10.0", "3.0.4.20", "1.2.1.0"})));
        CModuleUpdate2Dlg& dlg = bench.Open();
        QVERIFY(!dlg.Log().IsOpen());
        QVERIFY(PaneLines(dlg).isEmpty());

        // A scan that goes well fills the pane, newest last, and leaves it closed.
        QVERIFY(RunToEnd(dlg, kCommandScan));
        QVERIFY(!dlg.Log().IsOpen());
        QCOMPARE(PaneLines(dlg), FileLines(bench));
        QVERIFY(PaneLines(dlg).first().contains(UiText(kTextScanStart).trimmed()));

        // The update leaves stations unverified: the pane opens by itself and holds the
        // failure, still line for line what the file holds.
        QVERIFY(!RunToEnd(dlg, kCommandUpdate));
        QVERIFY(dlg.Log().IsOpen());
        QVERIFY(dlg.Log().Lines().isVisible());
        QCOMPARE(PaneLines(dlg), FileLines(bench));
        QVERIFY(dlg.Log().Lines().toPlainText().contains(QStringLiteral("20060100009012")));

        // Selected and copied with the keyboard.
        QPlainTextEdit& lines = dlg.Log().Lines();
        lines.setFocus();
        QTest::keyClick(&lines, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&lines, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts), FileLines(bench));

        // Closed by hand, it stays closed while steps go well.
        dlg.Log().SetOpen(false);
        QVERIFY(RunToEnd(dlg, kCommandScan));
        QVERIFY(!dlg.Log().IsOpen());
        QCOMPARE(PaneLines(dlg), FileLines(bench));
    }

    // A fresh installation gets one box, the welcome; its second choice takes another
    // package folder, which is loaded and kept.
    void theWelcomeOfAFreshInstallationTakesAnotherPackageFolder()
    {
        WindowBench bench("welcome");
        bench.settings.Remove(kSettingLastUpdate);
        ScratchFolder other;
        std::vector<std::uint8_t> bytes;
        std::string error;
        QVERIFY2(BuildPackageFromManifest(InstallationPackageManifest("Elsewhere", kNewerVersions), other.Path(), false,
                                          bytes, error),
                 error.c_str());
        other.Write("a.qup", std::string(bytes.begin(), bytes.end()));
        bench.prompts.choiceAnswers.push_back(1);
        bench.prompts.folderAnswers.push_back(other.Path().string());
        CModuleUpdate2Dlg& dlg = bench.Open();

        QCOMPARE(bench.prompts.choiceBoxes, std::vector<std::uint32_t>{kTextWelcome});
        QVERIFY(bench.prompts.messages.empty());
        const std::string folder = other.Path().string() + "/";
        QCOMPARE(dlg.model().packageFolder, folder);
        QCOMPARE(bench.settings.ReadString(kSettingPath, ""), folder);
        QCOMPARE(dlg.model().packages.size(), std::size_t{1});
        QVERIFY(RunToEnd(dlg, kCommandScan));
        QCOMPARE(Control<QComboBox>(dlg, ids::kPackageSelector)->count(), 1);
    }

    // Converters plugged in and pulled out while no operation runs: the chosen one is taken
    // again by its id when it is back; during an operation the list stays as it is.
    void theConverterListFollowsPlugAndUnplug()
    {
        WindowBench bench("converters");
        PluggableConverters converters(bench.hub);
        converters.plugged = {"FT1", "FT2"};
        (void)bench.settings.WriteString(kSettingConverter, "FT2");
        CModuleUpdate2Dlg& dlg = bench.Open(&converters);
        QCOMPARE(Chosen(dlg), QStringLiteral("930105FT2"));

        struct Step {
            std::vector<std::string> plugged;
            QStringList listed;
            QString chosen;
        };
        const Step steps[] = {
            // The chosen converter pulled out: another is taken meanwhile ...
            {{"FT1"}, {"930105FT1", "sim"}, "930105FT1"},
            {{}, {"sim"}, "sim"},
            // ... and it is the chosen one again once it is back, wherever it is listed.
            {{"FT3", "FT2"}, {"930105FT3", "930105FT2", "sim"}, "930105FT2"},
        };
        for (const Step& step : steps) {
            converters.plugged = step.plugged;
            dlg.Converters().Poll();
            QCOMPARE(SelectorTexts(dlg), step.listed);
            QCOMPARE(Chosen(dlg), step.chosen);
            QCOMPARE(dlg.model().converters[static_cast<std::size_t>(dlg.model().converterIndex)],
                     Chosen(dlg).startsWith("930105") ? Chosen(dlg).mid(6).toStdString() : Chosen(dlg).toStdString());
        }

        // The user picks the simulated converter: that is the one followed from now on.
        QComboBox* selector = Control<QComboBox>(dlg, ids::kConverterSelector);
        selector->setCurrentIndex(2);
        emit selector->activated(2);
        converters.plugged = {"FT2"};
        dlg.Converters().Poll();
        QCOMPARE(Chosen(dlg), QStringLiteral("sim"));

        // While a scan runs on it, a plug changes nothing; after it, the list follows.
        dlg.CommandAction(kCommandScan)->trigger();
        QVERIFY(dlg.OperationRunning());
        QSignalSpy ended(&dlg, &CModuleUpdate2Dlg::operationEnded);
        converters.plugged = {"FT4", "FT2"};
        dlg.Converters().Poll();
        QCOMPARE(SelectorTexts(dlg), (QStringList{"930105FT2", "sim"}));
        QVERIFY(ended.wait(kRunTimeoutMs));
        dlg.Converters().Poll();
        QCOMPARE(SelectorTexts(dlg), (QStringList{"930105FT4", "930105FT2", "sim"}));
        QCOMPARE(Chosen(dlg), QStringLiteral("sim"));

        // The window's own timer polls every two seconds.
        QVERIFY(dlg.Converters().Timer().isActive());
        QCOMPARE(dlg.Converters().Timer().interval(), ConverterFollower::kPollMs);
    }

    // One good and one damaged package dropped together: the good one is copied and loaded,
    // the damaged one refused with its reason; while an operation runs no drop is taken.
    void droppedPackagesAreCopiedOrRefusedWithTheReason()
    {
        WindowBench bench("drop");
        ScratchFolder elsewhere;
        std::vector<std::uint8_t> bytes;
        std::string error;
        QVERIFY2(BuildPackageFromManifest(InstallationPackageManifest("Dropped", kNewerVersions), elsewhere.Path(),
                                          false, bytes, error),
                 error.c_str());
        const std::string good(bytes.begin(), bytes.end());
        elsewhere.Write("good.qup", good);
        elsewhere.Write("damaged.qup", good.substr(0, good.size() / 2));
        CModuleUpdate2Dlg& dlg = bench.Open();
        QVERIFY(dlg.model().packages.empty());

        QVERIFY(DropFiles(dlg, {elsewhere / "good.qup", elsewhere / "damaged.qup"}));
        QTRY_COMPARE(bench.prompts.messages, std::vector<std::uint32_t>{kTextDropNotAllCopied});
        QCOMPARE(bench.prompts.messageLooks.back(), MessageLook::Error);
        const std::string& text = bench.prompts.messageTexts.back();
        QVERIFY2(text.find(FormatUiString(kTextDropDamaged, "damaged.qup")) != std::string::npos, text.c_str());
        QVERIFY2(text.find(FormatUiString(kTextDropCopied, "good.qup")) != std::string::npos, text.c_str());
        QCOMPARE(bench.ReadFile("good.qup"), good);
        QVERIFY(!std::filesystem::exists(bench.folder() / "damaged.qup"));
        QCOMPARE(dlg.model().packages.size(), std::size_t{1});
        QCOMPARE(dlg.findChild<QLabel*>("pane0")->text(),
                 QString::fromStdString(FormatUiString(kTextDropCopiedCount, 1)));
        // The loaded package serves the next scan.
        QVERIFY(RunToEnd(dlg, kCommandScan));
        QCOMPARE(Control<QComboBox>(dlg, ids::kPackageSelector)->count(), 1);

        dlg.CommandAction(kCommandScan)->trigger();
        QVERIFY(dlg.OperationRunning());
        QSignalSpy ended(&dlg, &CModuleUpdate2Dlg::operationEnded);
        QVERIFY(!DropFiles(dlg, {elsewhere / "good.qup"}));
        QVERIFY(ended.wait(kRunTimeoutMs));
    }
};

}  // namespace quorfw::test

QTEST_MAIN(quorfw::test::WorkdayWindowTest)
#include "WorkdayWindowTest.moc"
