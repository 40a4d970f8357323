#pragma once

#include <QDialog>

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>

#include "model/OptionChecks.h"
#include "sitebook/SiteBookRecorder.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace quorfw {

class Clock;
class DownloadThread;
class SettingsStore;
class WindowPrompts;

// The options dialog: the product-line boxes, the start-up box, and the download run its OK
// starts. It follows the run with timer 1 and, when the run has ended, shows the outcome,
// stores the time of this check and closes with OK. Cancel leaves a run going in the
// background; the window keeps this dialog (and so the run) for its whole life, and OK stays
// disabled with a note while such a run still goes. Every control carries its control id as
// object name.
class COptionDlg final : public QDialog {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kTimerPeriod{500};
    // How long closing the program waits for a stopped run before it leaves it behind.
    static constexpr std::chrono::milliseconds kStopWait{10000};

    // programFolder: where a program update is installed.
    COptionDlg(SettingsStore& settings, Clock& clock, WindowPrompts& prompts, std::filesystem::path programFolder,
               QWidget* parent = nullptr);
    ~COptionDlg() override;

    // The package folder the next run downloads into; set before each opening.
    void SetPackageFolder(std::filesystem::path folder) { packageFolder_ = std::move(folder); }
    // Where the download runs are recorded.
    void SetSiteBook(std::shared_ptr<SiteBookRecorder> book) { siteBook_ = std::move(book); }

    // A run goes, shown here or left in the background by Cancel.
    [[nodiscard]] bool RunGoing() const;
    // Stops a run still going (the program closes) and waits a bounded time for it; its
    // outcome is not shown. True when no run goes any more.
    bool StopRun(std::chrono::milliseconds timeout = kStopWait);

    void reject() override;

    // The start-up check for new packages without the dialog: a run with the stored product
    // lines into `folder`. Its end is told with startupCheckEnded and, as a check made,
    // stored as "LastUpdate". False when a run already goes or it could not start.
    bool StartCheckWithoutDialog(std::filesystem::path folder);

signals:
    // The run has ended, also one left going in the background.
    void runEnded();
    // ... and one left going by Cancel, with its download result (-1, 0, 1), which nobody
    // was shown: the window tells the user.
    void backgroundRunEnded(int downloadResult);
    // The start-up check without the dialog has ended, with its download result.
    void startupCheckEnded(int downloadResult);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void InitDialog();
    void OnOk();
    [[nodiscard]] bool StartRun();
    void OnTimer();
    void EndRun();
    void ShowEarlierRunGoing(bool going);

    SettingsStore& settings_;
    Clock& clock_;
    WindowPrompts& prompts_;
    std::filesystem::path programFolder_;
    std::filesystem::path packageFolder_;
    std::shared_ptr<SiteBookRecorder> siteBook_;

    std::array<QCheckBox*, kOptionCheckBoxes.size()> boxes_{};
    QProgressBar* bar_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QTimer* timer_ = nullptr;  // timer 1

    std::unique_ptr<DownloadThread> run_;
    // The run was started from this opening of the dialog, so its end is shown here.
    bool showsRun_ = false;
    // The run is the start-up check, started without the dialog.
    bool startupCheck_ = false;
};

}  // namespace quorfw
