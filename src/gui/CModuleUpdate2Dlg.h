#pragma once

#include <QDialog>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Environment.h"
#include "model/MainModel.h"
#include "model/UpdateHost.h"
#include "operations/ServiceVisit.h"
#include "gui/HelpCommand.h"
#include "gui/OperationRunner.h"
#include "gui/SessionProgressBar.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace quorfw {

class CDlgStatusBar;
class CDlgToolBar;
class COptionDlg;
class CShowInfoDlg;
class CUpdDeviceDlg;
class CUpdateListDlg;
class CWiegandDlg;
class SiteBook;
class SiteBookDlg;
class Clock;
class ConverterFollower;
class InstallationGrid;
class SimulationBanner;
class LogPane;
class ServiceVisitRunner;
class SettingsStore;
class Transport;
class UpdateFile;
class WindowHost;
class WindowPrompts;

// What the main window runs with; the program fills it from the process, tests with their own.
struct WindowContext {
    SettingsStore& settings;
    EnvironmentLookup env;
    Clock& clock;
    Transport& transport;
    WindowPrompts& prompts;
    // The baud-rate file of the working directory.
    std::filesystem::path baudRateFile;
    // Opens the help file with the desktop's viewer.
    UrlOpener openUrl;
    // Where a program update from the update service is installed: the program's own folder.
    std::filesystem::path programFolder{};
    // Where the operations and download runs record what they did.
    std::shared_ptr<SiteBookRecorder> siteBook = std::make_shared<NullSiteBookRecorder>();
    // The same book as read by the Site book dialog and the "last serviced" after a scan;
    // null when the window has none.
    std::shared_ptr<SiteBook> siteBookReader{};
    // Writes a visit's service report as HTML or PDF (the program's entry hands in the command
    // line's writer); without one, reports are not offered.
    VisitReportWriter writeReport{};
};

// The main window: converter and package selectors, the installation grid, progress bar,
// toolbar and status bar. It binds widgets to the main model and routes the commands; an
// OperationRunner runs the operations' lives, which report through a WindowHost. Every
// control carries its control id as object name (ControlIds.h).
class CModuleUpdate2Dlg final : public QDialog {
    Q_OBJECT

public:
    explicit CModuleUpdate2Dlg(WindowContext context, QWidget* parent = nullptr);
    ~CModuleUpdate2Dlg() override;

    [[nodiscard]] MainModel& model() { return *model_; }
    // An operation runs: from its start until its worker has reported its end.
    [[nodiscard]] bool OperationRunning() const { return runner_->OperationRunning(); }

    // A close asked for from outside (SIGINT, SIGTERM, SIGHUP): as a confirmed close, without
    // the question; the running operation stops the cooperative way.
    void CloseWithoutAsking();

    // The commands of the toolbar and the other controls, by command id.
    void RunCommand(std::uint32_t command);
    [[nodiscard]] QAction* CommandAction(std::uint32_t command) const;
    // After new packages may have arrived (the options dialog): empty selector, new list.
    void ReloadPackages();
    // A download left running by the options dialog's Cancel has ended: the status bar says
    // how, and packages that arrived are loaded as OK would (once no operation runs).
    void OnBackgroundDownloadEnded(int downloadResult);

    // Commands whose dialogs come from elsewhere (options, backup, ...): the window runs the
    // handler once it is set and keeps the command disabled while it is not.
    void SetCommandHandler(std::uint32_t command, std::function<void()> handler);
    [[nodiscard]] CUpdateListDlg& VersionsDialog() { return *versionsDlg_; }
    [[nodiscard]] CShowInfoDlg& InfoDialog() { return *infoDlg_; }
    [[nodiscard]] CWiegandDlg& WiegandDialog() { return *wiegandDlg_; }
    [[nodiscard]] CUpdDeviceDlg& DeviceFirmwareDialog() { return *deviceDlg_; }
    [[nodiscard]] COptionDlg& OptionsDialog() { return *optionsDlg_; }
    [[nodiscard]] SiteBookDlg& SiteBookDialog() { return *siteBookDlg_; }

    void SetHandOverWaits(HandOverWaits waits) { handOverWaits_ = waits; }

    // The command's enabling rule holds and the window can carry it out.
    [[nodiscard]] bool CommandAvailable(std::uint32_t command) const;
    // Re-evaluates the enabling rules for the toolbar, and the wait cursor.
    void RefreshCommands();
    // Timer 1: the running transfer's progress into the progress bar.
    void ShowSessionProgress() { progress_->ShowSessionProgress(); }

    // A worker's call waiting for the window's thread (WindowHost).
    Q_INVOKABLE void ServeHostCall();

    // The converter list, following converters plugged in and pulled out.
    [[nodiscard]] ConverterFollower& Converters() { return *converters_; }
    [[nodiscard]] LogPane& Log() { return *logPane_; }

    // --- The host's calls, on the window's thread. The grid shows the rows, the runner
    // decides which of the worker's messages reach the user. ---
    [[nodiscard]] InstallationGrid& Grid() { return *grid_; }
    [[nodiscard]] OperationRunner& Runner() { return *runner_; }
    [[nodiscard]] SessionProgressBar& Progress() { return *progress_; }
    void OnResetDisplay();
    void OnSetPackageSelector(const std::vector<SelectorEntry>& entries);
    void OnSelectPackage(int index);
    void OnSetPackageDescription(const std::string& text);
    void OnEnableInfoButton(bool enabled);
    void OnEnableSelectors(bool enabled);
    void OnShowSteps(int done, int total);
    void OnSetStatusText(const std::string& text);
    // Negative: no time left to show.
    void OnShowTimeLeft(double seconds);
    void OnReportOutcome(std::uint32_t stringId, const std::string& text, int code);
    // A log, report or trace file could not be written: said in the status bar at once, in
    // a message once the run has ended (a box now would hold the worker up mid-transfer).
    void OnFileNotWritten(const std::string& reason);
    void OnOperationEnded(bool succeeded);
    // An entry the operation appended to the update log: into the log pane, which a failed
    // step opens.
    void OnLogged(std::uint32_t stringId, const std::string& text);

signals:
    // Status pane 1 was given the step counter of (done, total).
    void stepsShown(int done, int total);
    // An operation's worker has reported its end.
    void operationEnded(bool succeeded);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void BuildControls();
    void BuildToolBar();
    // The handlers of the commands the window carries out itself, by command id.
    void BuildCommandTable();
    void InitDialog();
    void FillConverterSelector(const std::string& converterId, int usbIndex);
    // No operation holds the converter or the package folder.
    [[nodiscard]] bool Idle() const;

    void OnPackageChosen(int index);
    void OnConverterChosen(int index);
    void OnInfo();
    using UserDataStart = MainModel::StartResult (*)(MainModel&, UpdateHost&, const std::string&);
    using FileChoice = std::function<std::optional<std::string>(WindowPrompts&, QWidget*)>;
    // Backup, restore and export: the stop question if an update programs, then the file,
    // then the hand-over from a running operation.
    void StartUserData(std::uint32_t command, UserDataStart start, FileChoice chooseFile);
    // While an operation runs a pick would not reach the model, and the next operation would
    // use the old choice: the selectors are disabled until the run has ended (by its worker
    // or, for runs that leave them alone, by the window).
    void AfterStart(bool started);
    // What exit and a confirmed close share: the cooperative stop with its bounded wait, the
    // closing entry of the update log (exit writes it before the stop), "USB" and "Path".
    void Close(bool logFirst);
    // After a scan: when the site book last saw the installation serviced, and by whom.
    void ShowLastService();

    WindowContext context_;
    std::unique_ptr<MainModel> model_;
    std::unique_ptr<WindowHost> host_;
    std::unique_ptr<OperationRunner> runner_;
    HandOverWaits handOverWaits_;

    CDlgToolBar* toolBar_ = nullptr;
    SimulationBanner* simulationBanner_ = nullptr;
    std::map<std::uint32_t, std::function<void()>> handlers_;
    CDlgStatusBar* statusBar_ = nullptr;
    CUpdateListDlg* versionsDlg_ = nullptr;
    CShowInfoDlg* infoDlg_ = nullptr;
    CWiegandDlg* wiegandDlg_ = nullptr;
    CUpdDeviceDlg* deviceDlg_ = nullptr;
    // Kept for the window's life: a download left going by its Cancel runs on in it.
    COptionDlg* optionsDlg_ = nullptr;
    SiteBookDlg* siteBookDlg_ = nullptr;
    // A scan runs: its end names the installation's last service in the status bar.
    bool scanRunning_ = false;
    QComboBox* converterSelector_ = nullptr;
    QComboBox* packageSelector_ = nullptr;
    QPushButton* infoButton_ = nullptr;
    QLineEdit* description_ = nullptr;
    SessionProgressBar* progress_ = nullptr;
    InstallationGrid* grid_ = nullptr;
    QTimer* optionsTimer_ = nullptr;  // timer 3
    ConverterFollower* converters_ = nullptr;
    LogPane* logPane_ = nullptr;
    // Packages arrived in the background while an operation ran: loaded at its end.
    bool reloadPending_ = false;
    ServiceVisitRunner* visit_ = nullptr;
    // The texts of files not written in the running operation, for its end.
    std::vector<std::string> filesNotWritten_;
};

}  // namespace quorfw
