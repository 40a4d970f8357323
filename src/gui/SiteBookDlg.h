#pragma once

#include <QDialog>

#include <memory>
#include <vector>

#include "gui/HelpCommand.h"
#include "operations/ServiceVisit.h"
#include "sitebook/SiteBookRecords.h"
#include "sitebook/SiteBookView.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace quorfw {

class Clock;
class SiteBook;
class WindowPrompts;

// The site book in the window: the installations (with a filter box) on the left, the chosen
// one's operations on the right, newest first; the service report of a visit and the folder
// of an operation's backup. What it shows and enables comes from sitebook/SiteBookView.h.
class SiteBookDlg final : public QDialog {
    Q_OBJECT

public:
    // Object names of the controls, for tests and screenshots.
    static constexpr const char* kFilterName = "siteBookFilter";
    static constexpr const char* kInstallationsName = "siteBookInstallations";
    static constexpr const char* kOperationsName = "siteBookOperations";
    static constexpr const char* kReportName = "siteBookReport";
    static constexpr const char* kShowBackupName = "siteBookShowBackup";
    static constexpr const char* kProblemName = "siteBookProblem";

    // `writeReport` writes the service report file the user chooses.
    SiteBookDlg(WindowPrompts& prompts, Clock& clock, UrlOpener openUrl, VisitReportWriter writeReport,
                QWidget* parent = nullptr);

    // Reads `book` afresh (null: no book known, an empty list); the first installation is chosen.
    void Show(std::shared_ptr<SiteBook> book);

private:
    void FillInstallations();
    void OnInstallationChosen();
    void UpdateButtons();
    void WriteReport();
    void ShowBackup();
    void Problem(const std::string& error);
    [[nodiscard]] const SiteBookInstallationRow* ChosenInstallation() const;
    [[nodiscard]] const SiteBookOperationRow* ChosenOperation() const;

    WindowPrompts& prompts_;
    Clock& clock_;
    UrlOpener openUrl_;
    VisitReportWriter writeReport_;
    std::shared_ptr<SiteBook> book_;
    std::vector<InstallationSummary> installations_;
    std::vector<SiteBookInstallationRow> installationRows_;
    std::vector<HistoryEntry> history_;
    std::vector<SiteBookOperationRow> operationRows_;

    QLineEdit* filter_ = nullptr;
    QTreeWidget* installationList_ = nullptr;
    QTreeWidget* operationList_ = nullptr;
    QLabel* problem_ = nullptr;
    QPushButton* report_ = nullptr;
    QPushButton* showBackup_ = nullptr;
};

}  // namespace quorfw
