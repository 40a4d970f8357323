/*
 * Drives the program's main window. The window owns the model, a host through which the worker's
 * calls come back to the window, and the OperationRunner that starts operations and closes the
 * window. BuildControls lays out the toolbar, selectors, grid, progress, log and status bar, wires
 * the helper dialogs and fills the command table. InitDialog then applies the startup settings and
 * the startup plan. Every command passes through RunCommand, which checks CommandAvailable against
 * the model's and runner's state; RefreshCommands mirrors that check on the toolbar and the wait
 * cursor. The On* methods are host calls that apply the worker's results to the widgets. Both
 * close paths go through Close, which stops the timer, the converter follower and the runner, then
 * saves the exit settings.
 */
#include "gui/CModuleUpdate2Dlg.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QShowEvent>
#include <QStatusTipEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "model/DownloadOutcome.h"
#include "model/MessageKind.h"
#include "model/PackageDrop.h"
#include "model/StartupPlan.h"
#include "model/UpdateLog.h"
#include "model/MainCommands.h"
#include "model/PackageList.h"
#include "model/StartupSettings.h"
#include "base/SettingsStore.h"
#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "bus/Transport.h"
#include "model/WiegandSettings.h"
#include "operations/BackupOperation.h"
#include "operations/DeviceFirmwareOperation.h"
#include "operations/ExportOperation.h"
#include "operations/RestoreOperation.h"
#include "operations/SafetyBackup.h"
#include "sitebook/SafetyBackupStore.h"
#include "operations/ScanUpdateOperation.h"
#include "operations/WiegandOperation.h"
#include "sitebook/SiteBook.h"
#include "sitebook/SiteBookView.h"
#include "gui/AboutSplash.h"
#include "gui/CDlgStatusBar.h"
#include "gui/CDlgToolBar.h"
#include "gui/COptionDlg.h"
#include "gui/CShowInfoDlg.h"
#include "gui/CUpdDeviceDlg.h"
#include "gui/CUpdateListDlg.h"
#include "gui/CWiegandDlg.h"
#include "gui/ControlIds.h"
#include "gui/ConverterFollower.h"
#include "gui/GuiText.h"
#include "gui/InstallationGrid.h"
#include "gui/LogPane.h"
#include "gui/PackageDropTarget.h"
#include "gui/ServiceVisitRunner.h"
#include "gui/SessionProgressBar.h"
#include "gui/SimulationBanner.h"
#include "gui/SiteBookDlg.h"
#include "gui/UserDataPrompts.h"
#include "gui/WelcomeBox.h"
#include "gui/WindowHost.h"
#include "gui/WindowPrompts.h"

namespace quorfw {

namespace ids = controlid::window;

// The runner holds references to the model and host made just before it, which is why the
// destructor releases them in an order of its own.
CModuleUpdate2Dlg::CModuleUpdate2Dlg(WindowContext context, QWidget* parent)
    : QDialog(parent),
      context_(std::move(context)),
      model_(std::make_unique<MainModel>(context_.transport, context_.clock)),
      host_(std::make_unique<WindowHost>(*this)),
      runner_(std::make_unique<OperationRunner>(*model_, *host_, context_.prompts, *this))
{
    // Set before the controls exist, because the restore handler and the site book dialog read the
    // site book through the model.
    model_->siteBook = context_.siteBook;
    // InitDialog uses widgets, dialogs and the timer that BuildControls creates, so this order is
    // required.
    BuildControls();
    InitDialog();
}

CModuleUpdate2Dlg::~CModuleUpdate2Dlg()
{
    runner_->StopWorker();
    // The worker refers to the host: the model (which joins it) goes first.
    runner_.reset();
    model_.reset();
    host_.reset();
    // WA_SetCursor is set only while RefreshCommands has put up the wait cursor, which is removed
    // here if still shown.
    if (testAttribute(Qt::WA_SetCursor)) {
        unsetCursor();
    }
}

void CModuleUpdate2Dlg::BuildControls()
{
    // Four rows top to bottom: the toolbar, the simulation banner, the body (stretch 1, so it
    // takes any extra height) and the status bar, with no margins or spacing between them.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    BuildToolBar();
    outer->addWidget(toolBar_);
    simulationBanner_ = new SimulationBanner(this);
    outer->addWidget(simulationBanner_);

    auto* body = new QWidget(this);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(10, 8, 10, 8);
    bodyLayout->setSpacing(8);
    outer->addWidget(body, 1);

    // Converter and package selectors, Info button, package description.
    auto* selectors = new QGridLayout;
    selectors->setHorizontalSpacing(8);
    auto* converterLabel = new QLabel(UiText(kTextConverterLabel), body);
    converterLabel->setObjectName(ControlName(ids::kConverterLabel));
    converterSelector_ = new QComboBox(body);
    converterSelector_->setObjectName(ControlName(ids::kConverterSelector));
    converterSelector_->setMinimumContentsLength(16);
    packageSelector_ = new QComboBox(body);
    packageSelector_->setObjectName(ControlName(ids::kPackageSelector));
    packageSelector_->setMinimumContentsLength(24);
    packageSelector_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    infoButton_ = new QPushButton(body);
    infoButton_->setObjectName(ControlName(ids::kInfoButton));
    // Enter in the selectors is no click on Info.
    infoButton_->setAutoDefault(false);
    description_ = new QLineEdit(body);
    description_->setObjectName(ControlName(ids::kDescription));
    description_->setReadOnly(true);
    description_->setFocusPolicy(Qt::NoFocus);
    // With the label as buddy, the label's mnemonic moves focus to the converter selector.
    converterLabel->setBuddy(converterSelector_);
    selectors->addWidget(converterLabel, 0, 0);
    selectors->addWidget(converterSelector_, 0, 1);
    selectors->addWidget(packageSelector_, 0, 2);
    selectors->addWidget(infoButton_, 0, 3);
    // The description spans columns 2 and 3, under the package selector and the Info button.
    selectors->addWidget(description_, 1, 2, 1, 2);
    selectors->setColumnStretch(1, 2);
    selectors->setColumnStretch(2, 3);
    bodyLayout->addLayout(selectors);

    grid_ = new InstallationGrid(body);
    bodyLayout->addWidget(grid_, 1);

    // The bar reads its value from the model through this callable and does not keep a copy.
    progress_ = new SessionProgressBar([this] { return model_->SessionProgress(); }, body);
    bodyLayout->addWidget(progress_);
    logPane_ = new LogPane(body);
    bodyLayout->addWidget(logPane_);

    // Status bar: pane 0 the current step, pane 1 the step counter.
    statusBar_ = new CDlgStatusBar(this);
    outer->addWidget(statusBar_);

    optionsTimer_ = new QTimer(this);
    // The timer stops itself on its first timeout, so it fires once per start. Options still opens
    // only if RunCommand finds the command available then.
    optionsTimer_->setInterval(static_cast<int>(kOptionsDialogDelayMs));
    connect(optionsTimer_, &QTimer::timeout, this, [this] {
        optionsTimer_->stop();
        RunCommand(kCommandOptions);
    });

    // The follower fills the converter selector and is given Idle, so it can tell whether the
    // window is free. On listChanged the command states and the simulation banner are refreshed.
    converters_ = new ConverterFollower(
        *converterSelector_, *model_, context_.transport, [this] { return Idle(); }, this);
    connect(converters_, &ConverterFollower::listChanged, this, &CModuleUpdate2Dlg::RefreshCommands);
    connect(converters_, &ConverterFollower::listChanged, this, [this] { simulationBanner_->Follow(*model_, *this); });
    // The folder callable gives no folder while the window is not idle. After a drop, the package
    // list is reloaded and the number of copied files appears in pane 0.
    new PackageDropTarget(
        *this, context_.prompts,
        [this]() -> std::optional<std::filesystem::path> {
            return Idle() ? std::optional(std::filesystem::path(model_->packageFolder)) : std::nullopt;
        },
        [this](const PackageDropOutcome& outcome) {
            ReloadPackages();
            OnSetStatusText(FormatUiString(kTextDropCopiedCount, outcome.copied));
        });

    connect(converterSelector_, &QComboBox::activated, this, &CModuleUpdate2Dlg::OnConverterChosen);
    connect(packageSelector_, &QComboBox::activated, this, &CModuleUpdate2Dlg::OnPackageChosen);
    connect(infoButton_, &QPushButton::clicked, this, &CModuleUpdate2Dlg::OnInfo);
    // Each helper dialog is created once as a child and reused for every command that shows it.
    versionsDlg_ = new CUpdateListDlg(this);
    infoDlg_ = new CShowInfoDlg(this);
    wiegandDlg_ = new CWiegandDlg(context_.prompts, this);
    deviceDlg_ = new CUpdDeviceDlg(context_.prompts, this);
    optionsDlg_ = new COptionDlg(context_.settings, context_.clock, context_.prompts, context_.programFolder, this);
    optionsDlg_->SetSiteBook(context_.siteBook);
    siteBookDlg_ = new SiteBookDlg(context_.prompts, context_.clock, context_.openUrl, context_.writeReport, this);
    // Closed with OK: a run has ended and new packages may be in the folder.
    connect(optionsDlg_, &QDialog::accepted, this, &CModuleUpdate2Dlg::ReloadPackages);
    // A run left going by Cancel holds the update command back until it has ended.
    connect(optionsDlg_, &QDialog::rejected, this, &CModuleUpdate2Dlg::RefreshCommands);
    connect(optionsDlg_, &COptionDlg::runEnded, this, &CModuleUpdate2Dlg::RefreshCommands);
    connect(optionsDlg_, &COptionDlg::backgroundRunEnded, this, &CModuleUpdate2Dlg::OnBackgroundDownloadEnded);
    // A startup check ends like a background download, but pane 0 then shows the startup check's
    // own end text in place of the text OnBackgroundDownloadEnded set.
    connect(optionsDlg_, &COptionDlg::startupCheckEnded, this, [this](int downloadResult) {
        OnBackgroundDownloadEnded(downloadResult);
        statusBar_->SetPaneText(0, UiText(StartupCheckEndText(downloadResult)));
    });
    BuildCommandTable();
    // The window owns the help key. RunCommand maps kCommandHelpKey to kCommandHelp, and the
    // toolbar only names the key in its tool tip.
    auto* helpKey = new QShortcut(QKeySequence::HelpContents, this);
    connect(helpKey, &QShortcut::activated, this, [this] { RunCommand(kCommandHelpKey); });

    // Wide enough for every toolbar button in the longest language.
    resize(std::max(900, toolBar_->sizeHint().width()), 440);
}

void CModuleUpdate2Dlg::BuildToolBar()
{
    toolBar_ = new CDlgToolBar(this);
    toolBar_->setIconSize(QSize(32, 32));
    connect(toolBar_, &CDlgToolBar::CommandTriggered, this, &CModuleUpdate2Dlg::RunCommand);
    // Queued, so it runs once the event loop takes it, after construction has finished. SetClosed
    // comes first so that Idle and closeEvent see the runner closed.
    if (!toolBar_->ImagesLoaded()) {
        // Without its toolbar the window does not start: it ends at once, as cancelled.
        QMetaObject::invokeMethod(
            this,
            [this] {
                runner_->SetClosed();
                done(QDialog::Rejected);
            },
            Qt::QueuedConnection);
    }
}

void CModuleUpdate2Dlg::BuildCommandTable()
{
    handlers_[kCommandScan] = [this] {
        // scanRunning_ records that this start was a scan, so OnOperationEnded can show the last
        // service for the unit.
        scanRunning_ = runner_->StartAfterPrevious(
            [this] {
                // The scan's estimate counts the safety backup as the options say now.
                model_->safetyBackup = WindowSafetyBackupSettings(context_.settings, context_.env);
                return StartScan(*model_, *host_);
            },
            {});
        AfterStart(scanRunning_);
    };
    handlers_[kCommandUpdate] = [this] {
        AfterStart(runner_->StartAfterPrevious(
            [this] {
                model_->safetyBackup = WindowSafetyBackupSettings(context_.settings, context_.env);
                return StartUpdate(*model_, *host_);
            },
            {}));
    };
    // Created here, not in BuildControls; CommandAvailable and closeEvent may run first, hence the
    // null checks on visit_.
    visit_ = new ServiceVisitRunner(*this, *host_, context_);
    handlers_[kCommandServiceVisit] = [this] { visit_->Start(); };
    handlers_[kCommandExit] = [this] {
        // The window is closed by the command; close() then goes through closeEvent, which calls
        // Close again only while the runner's state is not Closed.
        Close(true);
        close();
    };
    handlers_[kCommandOptions] = [this] {
        optionsDlg_->SetPackageFolder(model_->packageFolder);
        // Window-modal without a nested event loop: the window's own timers keep running.
        optionsDlg_->open();
    };
    handlers_[kCommandVersions] = [this] {
        versionsDlg_->SetPackages(model_->packages);
        versionsDlg_->exec();
    };
    handlers_[kCommandHelp] = [this] { (void)RunHelpCommand(this, ProgramHelpFile(), context_.openUrl); };
    // With no UI texts loaded, the splash gets an empty language folder.
    handlers_[kCommandAbout] = [this] {
        const UiTexts* texts = ProcessUiTexts();
        (void)ShowAboutSplash(this, texts != nullptr ? texts->LanguageFolder() : std::filesystem::path());
    };
    handlers_[kCommandBackup] = [this] { StartUserData(kCommandBackup, StartBackup, ChooseBackupFile); };
    handlers_[kCommandRestore] = [this] {
        // The newest backup for the displayed unit's serial is offered only while the model is not
        // busy; otherwise the chooser gets no default.
        StartUserData(kCommandRestore, StartRestore, [this](WindowPrompts& prompts, QWidget* parent) {
            return ChooseRestoreFile(prompts, parent,
                                     model_->Busy()
                                         ? std::nullopt
                                         : NewestBackupChoice(BackupStoreFolder(context_.env),
                                                              model_->displayed.unit.serial, *model_->siteBook));
        });
    };
    handlers_[kCommandExport] = [this] { StartUserData(kCommandExport, StartExport, ChooseExportFile); };
    // The Wiegand settings as the last scan read them; Cancel leaves the displayed unit as it
    // is, and the write does not reset the display.
    handlers_[kCommandWiegand] = [this] {
        // Checked before the dialog opens, so no settings are edited for a write that could not
        // start.
        if (OperationRunning()) {
            return;
        }
        wiegandDlg_->SetSettings(WiegandSettingsFromUnit(model_->displayed));
        if (wiegandDlg_->exec() == QDialog::Accepted) {
            const auto start = [this] { return StartWiegand(*model_, *host_, wiegandDlg_->Settings()); };
            AfterStart(runner_->StartAfterPrevious(start, {.outcomeInBox = false, .holdsSelectors = true}));
        }
    };
    handlers_[kCommandSiteBook] = [this] {
        siteBookDlg_->Show(context_.siteBookReader);
        siteBookDlg_->exec();
    };
    // The scanner's serial and version come from the displayed unit's module in slot
    // kDeviceFirmwareSlot.
    handlers_[kCommandDeviceFirmware] = [this] {
        if (OperationRunning()) {
            return;
        }
        deviceDlg_->SetPackages(model_->packages);
        const ModuleInfo& scanner = model_->displayed.modules[kDeviceFirmwareSlot];
        deviceDlg_->SetScanner(scanner.serial, scanner.version);
        if (deviceDlg_->exec() == QDialog::Accepted && deviceDlg_->ChosenPackage() != nullptr) {
            // The chosen package is read again when the start runs; the condition above requires
            // it to be non-null after OK.
            const auto start = [this] { return StartDeviceFirmware(*model_, *host_, *deviceDlg_->ChosenPackage()); };
            AfterStart(runner_->StartAfterPrevious(start, {.outcomeInBox = true, .holdsSelectors = true}));
        }
    };
}

void CModuleUpdate2Dlg::InitDialog()
{
    // Read once; only the parts copied below reach the model.
    const StartupSettings startup =
        ReadStartupSettings(context_.settings, context_.clock, context_.baudRateFile, context_.env);
    MainModel& model = *model_;
    model.baudRate = startup.baudRate;
    model.baudRateSource = startup.baudRateSource;
    setWindowTitle(UiText(kTextWindowCaption));
    setWindowIcon(ProgramIcon());
    infoButton_->setText(UiText(kTextInfoButton));
    // The converters are filled before the package list loads.
    FillConverterSelector(startup.converterId, startup.converterIndex);
    model.userName = startup.userName;
    model.packageFolder = startup.packageFolder;
    // Loads the package list; whether it ends up empty decides part of the startup plan.
    LoadPackageList(model, *host_);
    // Info starts disabled on both model and button, until a package choice enables it through
    // OnEnableInfoButton.
    model.infoEnabled = false;
    infoButton_->setEnabled(false);
    model.downgradeAllowed = startup.downgradeAllowed;
    const StartupPlan plan =
        PlanStartup({!model.packages.empty(), startup.searchedBefore, startup.reminderDue, startup.reminderText,
                     startup.openOptionsDialog, ReadStartupCheckMode(context_.settings)});
    if (plan.welcome) {
        const WelcomeAnswer answer = AskWelcome(context_.prompts, this, model.packageFolder);
        // Download opens the options dialog through the timer. A chosen folder is saved to the
        // settings and the packages are reloaded from it; otherwise nothing changes.
        if (answer.download) {
            optionsTimer_->start();
        } else if (answer.folder) {
            model.packageFolder = *answer.folder;
            (void)context_.settings.WriteString(kSettingPath, model.packageFolder);
            ReloadPackages();
        }
    }
    // A message id of 0 means no message.
    if (plan.message != 0) {
        context_.prompts.Message(this, plan.message, LoadUiString(plan.message));
    }
    if (plan.check == StartupCheck::Dialog) {
        optionsTimer_->start();
    } else if (plan.check == StartupCheck::Background && optionsDlg_->StartCheckWithoutDialog(model.packageFolder)) {
        statusBar_->SetPaneText(0, UiText(kTextStartupCheckRunning));
    }
    // Called last, after every change above to the model and the dialogs.
    RefreshCommands();
}

void CModuleUpdate2Dlg::FillConverterSelector(const std::string& converterId, int usbIndex)
{
    converters_->Fill(converterId, usbIndex);
    simulationBanner_->Follow(*model_, *this);
}

// Idle needs three things: no operation running, a model that is not busy, and a runner not yet
// closed.
bool CModuleUpdate2Dlg::Idle() const
{
    return !OperationRunning() && !model_->Busy() && runner_->state() != OperationRunner::State::Closed;
}

QAction* CModuleUpdate2Dlg::CommandAction(std::uint32_t command) const
{
    return toolBar_->CommandAction(command);
}

// An empty handler makes the command unavailable, since CommandAvailable rejects it; the toolbar
// is refreshed at once.
void CModuleUpdate2Dlg::SetCommandHandler(std::uint32_t command, std::function<void()> handler)
{
    handlers_[command] = std::move(handler);
    RefreshCommands();
}

void CModuleUpdate2Dlg::RunCommand(std::uint32_t command)
{
    if (command == kCommandHelpKey) {
        command = kCommandHelp;
    }
    // A timer may fire while a command waits for the running operation; it waits its turn.
    if (runner_->CommandsWait()) {
        return;
    }
    if (!CommandAvailable(command)) {
        return;
    }
    // at() cannot throw here, because CommandAvailable has already checked that the handler
    // exists.
    handlers_.at(command)();
    RefreshCommands();
}

bool CModuleUpdate2Dlg::CommandAvailable(std::uint32_t command) const
{
    if (!handlers_.contains(command) || !handlers_.at(command)) {
        return false;
    }
    // The model's state is extended with the runner's operation, the options dialog's download and
    // the service visit. A command for which CommandEnabled gives no answer counts as disabled.
    CommandState state = CommandStateOf(*model_);
    state.busy = state.busy || runner_->OperationRunning();
    state.downloadRunning = optionsDlg_ != nullptr && optionsDlg_->RunGoing();
    state.visitRunning = visit_ != nullptr && visit_->Running();
    return CommandEnabled(command, state).value_or(false);
}

void CModuleUpdate2Dlg::RefreshCommands()
{
    toolBar_->UpdateCommandUi([this](std::uint32_t command) { return CommandAvailable(command); });
    // The wait cursor follows the runner's state; the window sets no other cursor.
    const bool running = runner_->OperationRunning();
    // The cursor is touched only when the running state and the attribute differ, so repeated
    // refreshes change nothing.
    if (running != testAttribute(Qt::WA_SetCursor)) {
        if (running) {
            setCursor(Qt::WaitCursor);
        } else {
            unsetCursor();
        }
    }
}

void CModuleUpdate2Dlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The toolbar ignores UpdateCommandUi while hidden, so its states are applied once the window
    // shows.
    RefreshCommands();
}

void CModuleUpdate2Dlg::AfterStart(bool started)
{
    if (started) {
        // A worker that disables them too does so later; until then a pick must not reach the model.
        converterSelector_->setEnabled(false);
        packageSelector_->setEnabled(false);
    }
    RefreshCommands();
}

void CModuleUpdate2Dlg::closeEvent(QCloseEvent* event)
{
    if (runner_->state() != OperationRunner::State::Closed) {
        // The question is asked only while an operation, the model or a service visit is busy. No
        // ignores the event, and the window stays open.
        if ((OperationRunning() || model_->Busy() || visit_->Running()) &&
            !context_.prompts.AskYesNo(this, kTextCloseWhileRunning, LoadUiString(kTextCloseWhileRunning))) {
            event->ignore();
            return;
        }
        Close(false);
    }
    event->accept();
}

// Closes without any question: Close runs unless the runner is already closed, then close() goes
// through closeEvent, whose check then depends on the runner's state.
void CModuleUpdate2Dlg::CloseWithoutAsking()
{
    if (runner_->state() != OperationRunner::State::Closed) {
        Close(false);
    }
    close();
}

// The options timer stops first, so the options dialog cannot open during shutdown; the converter
// follower stops before the runner closes. The exit settings are saved last, from the model's
// final converter and folder values.
void CModuleUpdate2Dlg::Close(bool logFirst)
{
    optionsTimer_->stop();
    converters_->Stop();
    runner_->Close(logFirst, [this] {
        progress_->StopFollowing();
        // A download left going by the options dialog's Cancel is stopped too, not waited for.
        (void)optionsDlg_->StopRun();
    });
    (void)SaveExitSettings(context_.settings, model_->converters, model_->converterIndex, model_->packageFolder);
}

void CModuleUpdate2Dlg::keyPressEvent(QKeyEvent* event)
{
    // The window ends only through the exit command or a close.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool CModuleUpdate2Dlg::event(QEvent* event)
{
    // A toolbar button under the mouse sends its status tip up to the window: the fly-by text.
    if (event->type() == QEvent::StatusTip) {
        statusBar_->ShowFlyBy(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}

// Ignored while an operation runs or the model is busy, so a pick cannot change the model under
// the worker; the same guard applies to the converter choice, Info and reloads.
void CModuleUpdate2Dlg::OnPackageChosen(int index)
{
    if (OperationRunning() || model_->Busy()) {
        return;
    }
    SelectPackageEntry(*model_, *host_, index);
    RefreshCommands();
}

void CModuleUpdate2Dlg::OnConverterChosen(int index)
{
    if (OperationRunning() || model_->Busy()) {
        return;
    }
    converters_->Chosen(index);
    simulationBanner_->Follow(*model_, *this);
}

void CModuleUpdate2Dlg::OnInfo()
{
    if (OperationRunning() || model_->Busy()) {
        return;
    }
    const UpdateFile* package = PackageForInfo(*model_);
    if (package != nullptr) {
        infoDlg_->SetPackage(*package);
        infoDlg_->exec();
    }
}

void CModuleUpdate2Dlg::StartUserData(std::uint32_t command, UserDataStart start, FileChoice chooseFile)
{
    // Asked before the file: No leaves the update going, and nothing else is asked.
    const bool stopAgreed = StopQuestionBefore(command, *model_).has_value();
    if (stopAgreed && !runner_->AgreeToStop(command)) {
        return;
    }
    const std::optional<std::string> path = chooseFile(context_.prompts, this);
    if (path) {
        // The safety backup settings are read anew when the start runs, as the other starts do.
        AfterStart(runner_->StartAfterHandOver(handOverWaits_, command, stopAgreed,
                                               [&] {
                                                   model_->safetyBackup =
                                                       WindowSafetyBackupSettings(context_.settings, context_.env);
                                                   return start(*model_, *host_, *path);
                                               },
                                               {.outcomeInBox = false, .holdsSelectors = true}));
    }
}

void CModuleUpdate2Dlg::OnBackgroundDownloadEnded(int downloadResult)
{
    const BackgroundDownloadEnd end = BackgroundDownloadEndOf(downloadResult);
    statusBar_->SetPaneText(0, UiText(end.statusText));
    if (end.reloadPackages) {
        // While busy, ReloadPackages does nothing. The pending flag lets OnOperationEnded reload
        // once the model is free.
        reloadPending_ = OperationRunning() || model_->Busy();
        ReloadPackages();
    }
}

void CModuleUpdate2Dlg::ReloadPackages()
{
    if (OperationRunning() || model_->Busy()) {
        return;
    }
    ReloadPackageList(*model_, *host_);
    RefreshCommands();
}

// --- Host calls. ---

void CModuleUpdate2Dlg::ServeHostCall()
{
    // Runs whatever call the worker has queued on the host, on the window's thread.
    host_->ServePending();
}

// Clears the per-unit display: Info, grid identities, both status panes, the description and the
// progress. The estimate pane is left alone.
void CModuleUpdate2Dlg::OnResetDisplay()
{
    infoButton_->setEnabled(false);
    grid_->HideIdentities();
    statusBar_->ClearPanes();
    description_->clear();
    progress_->setValue(0);
}

void CModuleUpdate2Dlg::OnSetPackageSelector(const std::vector<SelectorEntry>& entries)
{
    packageSelector_->clear();
    for (const SelectorEntry& entry : entries) {
        packageSelector_->addItem(QString::fromStdString(entry.text), entry.itemData);
    }
    // Index -1 leaves no entry selected until OnSelectPackage picks one.
    packageSelector_->setCurrentIndex(-1);
}

void CModuleUpdate2Dlg::OnSelectPackage(int index)
{
    packageSelector_->setCurrentIndex(index);
}

void CModuleUpdate2Dlg::OnSetPackageDescription(const std::string& text)
{
    description_->setText(QString::fromStdString(text));
    // Puts the cursor at the start so a long description shows its beginning.
    description_->setCursorPosition(0);
}

void CModuleUpdate2Dlg::OnEnableInfoButton(bool enabled)
{
    infoButton_->setEnabled(enabled);
}

void CModuleUpdate2Dlg::OnEnableSelectors(bool enabled)
{
    converterSelector_->setEnabled(enabled);
    packageSelector_->setEnabled(enabled);
}

void CModuleUpdate2Dlg::OnShowSteps(int done, int total)
{
    statusBar_->SetStepCounter(done, total);
    emit stepsShown(done, total);
}

void CModuleUpdate2Dlg::OnSetStatusText(const std::string& text)
{
    statusBar_->SetPaneText(0, QString::fromStdString(text));
}

void CModuleUpdate2Dlg::OnShowTimeLeft(double seconds)
{
    // A negative value hides the estimate pane, since its text becomes empty.
    statusBar_->SetEstimateText(seconds < 0 ? QString()
                                            : ToQString(FormatUiString(kTextTimeLeft, DurationText(seconds))));
}

void CModuleUpdate2Dlg::OnReportOutcome(std::uint32_t stringId, const std::string& text, int code)
{
    // The worker has already appended it to the update log.
    const std::string line = QString::fromStdString(text).trimmed().toStdString();
    statusBar_->SetPaneText(0, QString::fromStdString(line));
    runner_->ShowOutcome(stringId, line, code);
}

void CModuleUpdate2Dlg::OnFileNotWritten(const std::string& reason)
{
    const std::string text = FormatUiString(kTextFileNotWritten, reason);
    OnSetStatusText(text);
    // Each reason is collected; OnOperationEnded shows them all in one message.
    filesNotWritten_.push_back(text);
}

void CModuleUpdate2Dlg::OnLogged(std::uint32_t stringId, const std::string& text)
{
    // Each entry is stamped with the wall clock time and marked when its string id is a failed
    // step.
    logPane_->AddEntry(LogEntryLines(context_.clock.WallTime(), text), IsFailedStep(stringId));
}

void CModuleUpdate2Dlg::OnOperationEnded(bool succeeded)
{
    // After a scan that offered stations, what the update would take; otherwise nothing.
    const bool scanned = !model_->operationMode && model_->updateEstimate.has_value();
    statusBar_->SetEstimateText(
        scanned ? ToQString(FormatUiString(kTextUpdateEstimate, DurationText(model_->updateEstimate->updateSeconds)))
                : QString());
    // The selectors come back only when the runner reports that the operation has ended.
    if (runner_->OperationEnded()) {
        OnEnableSelectors(true);
    }
    // A failed scan keeps its reason in the status bar.
    if (std::exchange(scanRunning_, false) && succeeded && context_.siteBookReader) {
        ShowLastService();
    }
    if (reloadPending_ && !OperationRunning() && !model_->Busy()) {
        reloadPending_ = false;
        ReloadPackages();
    }
    RefreshCommands();
    if (!filesNotWritten_.empty()) {
        std::string text;
        for (const std::string& line : filesNotWritten_) {
            // Reasons are joined with line breaks: "A" then "B" give "A\nB".
            text += text.empty() ? line : "\n" + line;
        }
        // The run's later status texts may have covered it meanwhile.
        OnSetStatusText(filesNotWritten_.back());
        filesNotWritten_.clear();
        runner_->ShowMessage(kTextFileNotWritten, text);
    }
    emit operationEnded(succeeded);
}

void CModuleUpdate2Dlg::ShowLastService()
{
    // An empty serial skips the history lookup. Pane 0 changes only when LastServiceText gives a
    // text; any error text is not shown.
    const std::string& serial = model_->displayed.unit.serial;
    HistoryFilter filter;
    filter.unitSerial = serial;
    std::string error;
    const auto history = serial.empty() ? std::nullopt : context_.siteBookReader->History(filter, error);
    // In place of the stations count, which the grid shows anyway: the pane has no room for both.
    if (const auto text = history ? LastServiceText(*history, serial) : std::nullopt) {
        statusBar_->SetPaneText(0, ToQString(*text));
    }
}

}  // namespace quorfw
