/*
 * The options dialog lays out the product-line check boxes in a two-column group with the start-up
 * box below it, and drives a download run that OK or the start-up check starts. A single timer
 * polls that run. While this opening shows the run, the timer advances the bar. Once the run no
 * longer goes, the timer stops, runEnded is emitted and one of three endings follows, chosen by
 * showsRun_ and startupCheck_. Cancel clears showsRun_, so the run continues unseen and its end is
 * reported through backgroundRunEnded. StopRun serves the program's close and the destructor.
 */
#include "gui/COptionDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "base/SettingsStore.h"
#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "base/Clock.h"
#include "gui/ControlIds.h"
#include "gui/GuiText.h"
#include "gui/WindowPrompts.h"
#include "model/DownloadBar.h"
#include "model/DownloadOutcome.h"
#include "service/DownloadThread.h"

namespace quorfw {

namespace {

constexpr std::uint32_t kTextCancel = 2102;
// Product-line boxes fill the grid two per row: box n goes to row n / 2, column n % 2, so the
// fifth box (n = 4) lands at row 2, column 0.
constexpr int kProductLineColumns = 2;

}  // namespace

COptionDlg::COptionDlg(SettingsStore& settings, Clock& clock, WindowPrompts& prompts,
                       std::filesystem::path programFolder, QWidget* parent)
    : QDialog(parent), settings_(settings), clock_(clock), prompts_(prompts), programFolder_(std::move(programFolder))
{
    setObjectName(QStringLiteral("136"));
    setWindowTitle(UiText(kTextOptionsTitle));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(UiText(kTextProductLines), this);
    group->setObjectName(ControlName(controlid::options::kProductLines));
    auto* lines = new QGridLayout(group);
    // Counts only product-line boxes, so the start-up box leaves no gap in the grid.
    int line = 0;
    for (std::size_t k = 0; k < kOptionCheckBoxes.size(); ++k) {
        const OptionCheckBox& box = kOptionCheckBoxes[k];
        // The start-up box gets the dialog as parent, outside the group, and is added below the
        // group by the second loop.
        const bool productLine = box.controlId != kShowAtStartControlId;
        auto* check = new QCheckBox(UiText(box.textId), productLine ? static_cast<QWidget*>(group) : this);
        check->setObjectName(ControlName(static_cast<std::uint32_t>(box.controlId)));
        // boxes_ follows kOptionCheckBoxes index for index, so InitDialog and OnOk can pair box k
        // with entry k of OptionChecks.
        boxes_[k] = check;
        if (productLine) {
            lines->addWidget(check, line / kProductLineColumns, line % kProductLineColumns);
            ++line;
        }
    }
    layout->addWidget(group);
    for (std::size_t k = 0; k < kOptionCheckBoxes.size(); ++k) {
        if (kOptionCheckBoxes[k].controlId == kShowAtStartControlId) {
            layout->addWidget(boxes_[k]);
        }
    }

    // Why OK waits: a run left going by Cancel has not ended yet.
    status_ = new QLabel(UiText(kTextDownloadStillRunning), this);
    status_->setObjectName(QStringLiteral("runStatus"));
    status_->setWordWrap(true);
    // Hidden until ShowEarlierRunGoing(true) makes it visible.
    status_->hide();
    layout->addWidget(status_);

    bar_ = new QProgressBar(this);
    bar_->setObjectName(ControlName(controlid::options::kProgress));
    bar_->setRange(0, kDownloadBarMax);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    layout->addWidget(bar_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ok_ = new QPushButton(UiText(kTextOptionsOk), this);
    ok_->setObjectName(ControlName(controlid::buttons::kOk));
    ok_->setDefault(true);
    cancel_ = new QPushButton(UiText(kTextCancel), this);
    cancel_->setObjectName(ControlName(controlid::buttons::kCancel));
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    // A fixed-size layout resizes the dialog to its contents, so showing or hiding the note grows
    // or shrinks the dialog.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    timer_ = new QTimer(this);
    timer_->setInterval(kTimerPeriod);
    connect(timer_, &QTimer::timeout, this, &COptionDlg::OnTimer);
    connect(ok_, &QPushButton::clicked, this, &COptionDlg::OnOk);
    // Cancel goes through the reject override, which keeps a shown run going in the background.
    connect(cancel_, &QPushButton::clicked, this, &COptionDlg::reject);
}

// Destroying the dialog stops any run and waits up to kStopWait for it.
COptionDlg::~COptionDlg()
{
    (void)StopRun();
}

bool COptionDlg::RunGoing() const
{
    // The run object stays in run_ after it ends, so Running is checked as well: a finished run
    // counts as not going.
    return run_ != nullptr && run_->Running();
}

bool COptionDlg::StopRun(std::chrono::milliseconds timeout)
{
    // Stopping the timer first means OnTimer does not report the stopped run's end. Clearing
    // showsRun_ means its outcome is never shown.
    timer_->stop();
    showsRun_ = false;
    if (run_ == nullptr) {
        return true;
    }
    run_->RequestStop();
    if (run_->WaitForEnd(timeout)) {
        return true;
    }
    // A run that does not even end on a stop must not hold the closing program: it is left
    // to the process's end, which it cannot outlive.
    (void)run_.release();
    // run_ is now null, so RunGoing reports false even though the released run may still go.
    return false;
}

void COptionDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example a restore after minimising.
    // Only a show requested by the program reloads the boxes, so unsaved ticks survive a restore.
    if (!event->spontaneous()) {
        InitDialog();
    }
}

void COptionDlg::InitDialog()
{
    // The boxes are read again from the settings at each opening, which discards ticks left
    // unsaved by an earlier Cancel.
    const OptionChecks checks = ReadOptionChecks(settings_);
    for (std::size_t k = 0; k < boxes_.size(); ++k) {
        boxes_[k]->setChecked(checks[k]);
    }
    bar_->setValue(0);
    showsRun_ = false;
    // If a run left by Cancel still goes, OK is disabled and the note shown; otherwise OK is
    // enabled again.
    ShowEarlierRunGoing(RunGoing());
}

void COptionDlg::ShowEarlierRunGoing(bool going)
{
    ok_->setEnabled(!going);
    status_->setVisible(going);
    if (going) {
        // Watches the earlier run, so OK comes back once it has ended.
        timer_->start();
    }
}

void COptionDlg::OnOk()
{
    // An earlier run still goes: only the note is shown again and nothing starts.
    if (RunGoing()) {
        ShowEarlierRunGoing(true);
        return;
    }
    setCursor(Qt::WaitCursor);
    // The ticks are collected now but written only after the run has started, so a failed start
    // leaves the stored choices unchanged.
    OptionChecks checks{};
    for (std::size_t k = 0; k < boxes_.size(); ++k) {
        checks[k] = boxes_[k]->isChecked();
    }
    if (!StartRun()) {
        unsetCursor();
        return;
    }
    // Marks this run as shown here, so OnTimer moves the bar and EndRun shows its outcome.
    showsRun_ = true;
    (void)WriteOptionChecks(settings_, checks);
    bar_->setRange(0, kDownloadBarMax);
    bar_->setValue(0);
    timer_->start();
    ok_->setEnabled(false);
}

bool COptionDlg::StartRun()
{
    // A new run object each time: the endpoint setting and the package folder are taken now.
    DownloadSetup setup{ServiceEndpointFromSettings(settings_), packageFolder_, programFolder_, {}};
    setup.siteBook = siteBook_;
    setup.technician = settings_.ReadString(kSettingUsername, kDefaultUsername);
    // Replacing run_ destroys the previous run object. Both callers reach this point only when
    // RunGoing is false.
    run_ = std::make_unique<DownloadThread>(std::move(setup));
    // A dialog run is never taken for the start-up check; StartCheckWithoutDialog sets the flag
    // again after a successful start.
    startupCheck_ = false;
    return run_->Start();
}

bool COptionDlg::StartCheckWithoutDialog(std::filesystem::path folder)
{
    if (RunGoing()) {
        return false;
    }
    // The folder stays in packageFolder_, so later dialog runs use it too unless SetPackageFolder
    // replaces it.
    packageFolder_ = std::move(folder);
    if (!StartRun()) {
        return false;
    }
    startupCheck_ = true;
    // Followed as a run left going by Cancel is: the timer tells its end.
    timer_->start();
    return true;
}

void COptionDlg::OnTimer()
{
    const bool running = RunGoing();
    if (running && showsRun_) {
        // The next position comes from the run's progress and the bar's current value.
        bar_->setValue(NextDownloadBarPosition(true, run_->Progress(), bar_->value()));
        return;
    }
    // A run not shown here that still goes needs nothing this tick.
    if (running) {
        return;
    }
    // The end is handled once: the timer stops, and runEnded precedes the signal specific to the
    // run's kind.
    timer_->stop();
    emit runEnded();
    if (showsRun_) {
        EndRun();
    } else if (startupCheck_) {
        startupCheck_ = false;
        ShowEarlierRunGoing(false);
        // Told in the status bar: a check made, as one in the dialog is.
        (void)WriteLastUpdate(settings_, clock_.WallTime());
        emit startupCheckEnded(run_->DownloadResult());
    } else {
        // A run left by Cancel: no outcome is shown and no time is stored here; its result goes to
        // the window.
        ShowEarlierRunGoing(false);
        emit backgroundRunEnded(run_->DownloadResult());
    }
}

void COptionDlg::EndRun()
{
    showsRun_ = false;
    unsetCursor();
    // The run's result, program-update state and failed downloads become a list of message ids,
    // and each id is shown as one message in turn.
    const DownloadRunFacts facts{run_->DownloadResult(), run_->ProgramUpdated(),
                                 run_->ProgramOutcome() == ProgramUpdateOutcome::LeftToPackageManager,
                                 run_->ProgramOutcome() == ProgramUpdateOutcome::NotInstalled, run_->FailedDownloads()};
    for (const std::uint32_t id : DownloadOutcomeMessages(facts)) {
        prompts_.Message(this, id, LoadUiString(id));
    }
    (void)WriteLastUpdate(settings_, clock_.WallTime());
    accept();
}

void COptionDlg::reject()
{
    // The run goes on in the background; its outcome is not shown and no time is stored.
    // The timer keeps watching it, to tell the window when it has ended.
    if (showsRun_) {
        showsRun_ = false;
        unsetCursor();
    }
    QDialog::reject();
}

}  // namespace quorfw
