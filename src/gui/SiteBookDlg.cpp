/*
 * A dialog for browsing the site book. Show loads the installations, the filter narrows them into
 * installationRows_, and choosing one loads its history into operationRows_. Both buttons follow
 * SiteBookButtonsFor on the chosen rows. List items mirror the row vectors by index, which
 * ChosenInstallation and ChosenOperation rely on. A read error shows a line naming the book's file
 * instead of a message box. Report writes a visit's report through writeReport_, and Show backup
 * opens the folder holding an operation's backup file.
 */
#include "gui/SiteBookDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <chrono>
#include <filesystem>

#include "base/Clock.h"
#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "gui/GuiText.h"
#include "gui/WindowPrompts.h"
#include "sitebook/ServiceReport.h"
#include "sitebook/SiteBook.h"

namespace quorfw {

namespace {

// The last column stretches to the dialog's width; the callers size the others to their contents.
QTreeWidget* MakeList(QWidget* parent, const char* name, std::initializer_list<std::uint32_t> columns)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    QStringList headers;
    for (const std::uint32_t id : columns) {
        headers << UiText(id);
    }
    list->setHeaderLabels(headers);
    list->header()->setStretchLastSection(true);
    return list;
}

// Each cell's tooltip repeats its text, so a cut-off cell can still be read whole.
QTreeWidgetItem* Row(std::initializer_list<std::string> cells)
{
    QStringList texts;
    for (const std::string& cell : cells) {
        texts << ToQString(cell);
    }
    auto* item = new QTreeWidgetItem(texts);
    for (int column = 0; column < texts.size(); ++column) {
        item->setToolTip(column, texts[column]);
    }
    return item;
}

}  // namespace

SiteBookDlg::SiteBookDlg(WindowPrompts& prompts, Clock& clock, UrlOpener openUrl, VisitReportWriter writeReport,
                         QWidget* parent)
    : QDialog(parent),
      prompts_(prompts),
      clock_(clock),
      openUrl_(std::move(openUrl)),
      writeReport_(std::move(writeReport))
{
    setObjectName(QStringLiteral("siteBookDialog"));
    setWindowTitle(UiText(kTextSiteBookTitle));
    auto* layout = new QVBoxLayout(this);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    auto* left = new QWidget(splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto* filterRow = new QHBoxLayout;
    auto* filterLabel = new QLabel(UiText(kTextSiteBookFilter), left);
    filter_ = new QLineEdit(left);
    filter_->setObjectName(QString::fromLatin1(kFilterName));
    filter_->setClearButtonEnabled(true);
    filterLabel->setBuddy(filter_);
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(filter_, 1);
    leftLayout->addLayout(filterRow);
    installationList_ =
        MakeList(left, kInstallationsName, {kTextSiteBookUnitSerial, kTextSiteBookUnitType, kTextSiteBookLastSeen});
    leftLayout->addWidget(installationList_, 1);
    operationList_ = MakeList(splitter, kOperationsName,
                              {kTextReportTime, kTextReportOperation, kTextReportOutcome, kTextReportTechnician,
                               kTextSiteBookChanges});
    // The changes of an update take a line per station.
    operationList_->setUniformRowHeights(false);
    splitter->addWidget(left);
    splitter->addWidget(operationList_);
    // On resize the operations side grows faster, in a ratio of 5 to 2.
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 5);
    splitter->setSizes({390, 590});
    layout->addWidget(splitter, 1);

    problem_ = new QLabel(this);
    problem_->setObjectName(QString::fromLatin1(kProblemName));
    problem_->setWordWrap(true);
    problem_->hide();
    layout->addWidget(problem_);

    auto* buttons = new QDialogButtonBox(this);
    report_ = buttons->addButton(UiText(kTextSiteBookReportButton), QDialogButtonBox::ActionRole);
    report_->setObjectName(QString::fromLatin1(kReportName));
    showBackup_ = buttons->addButton(UiText(kTextSiteBookShowBackup), QDialogButtonBox::ActionRole);
    showBackup_->setObjectName(QString::fromLatin1(kShowBackupName));
    QPushButton* close = buttons->addButton(UiText(2102), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("siteBookClose"));
    layout->addWidget(buttons);

    // Every change to the filter refills the installations, which in turn reloads the operations.
    connect(filter_, &QLineEdit::textChanged, this, &SiteBookDlg::FillInstallations);
    connect(installationList_, &QTreeWidget::currentItemChanged, this, &SiteBookDlg::OnInstallationChosen);
    connect(operationList_, &QTreeWidget::currentItemChanged, this, &SiteBookDlg::UpdateButtons);
    connect(report_, &QPushButton::clicked, this, &SiteBookDlg::WriteReport);
    connect(showBackup_, &QPushButton::clicked, this, &SiteBookDlg::ShowBackup);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(980, 460);
}

void SiteBookDlg::Show(std::shared_ptr<SiteBook> book)
{
    book_ = std::move(book);
    // The rows are cleared first, so a null book or a failed read leaves an empty list.
    installations_.clear();
    problem_->hide();
    if (book_) {
        std::string error;
        // Installations returns nothing on failure and fills error, which then shows in the
        // problem line.
        if (auto read = book_->Installations(error)) {
            installations_ = std::move(*read);
        } else {
            Problem(error);
        }
    }
    // The lists are filled even when empty, which also clears the operations and disables the
    // buttons.
    FillInstallations();
}

void SiteBookDlg::FillInstallations()
{
    // installationRows_ must keep the same order as the list items, because ChosenInstallation
    // maps an item's index to a row.
    installationRows_ = InstallationRows(installations_, filter_->text().toStdString());
    // The blocker stops clear and setCurrentItem from firing currentItemChanged on each change;
    // OnInstallationChosen runs once at the end instead.
    const QSignalBlocker quiet(installationList_);
    installationList_->clear();
    for (const SiteBookInstallationRow& row : installationRows_) {
        installationList_->addTopLevelItem(Row({row.serialText, row.typeText, row.lastSeenText}));
    }
    // With no rows, topLevelItem(0) is null and no item becomes current.
    installationList_->setCurrentItem(installationList_->topLevelItem(0));
    // Only the first two columns are fitted to their contents; the last one stretches.
    for (int column = 0; column < 2; ++column) {
        installationList_->resizeColumnToContents(column);
    }
    OnInstallationChosen();
}

void SiteBookDlg::OnInstallationChosen()
{
    history_.clear();
    const SiteBookInstallationRow* installation = ChosenInstallation();
    if (installation != nullptr && book_) {
        HistoryFilter filter;
        // An installation without a serial reads the history unfiltered, and OperationRows then
        // picks out its rows.
        if (!installation->unitSerial.empty()) {
            filter.unitSerial = installation->unitSerial;
        }
        std::string error;
        if (auto read = book_->History(filter, error)) {
            history_ = std::move(*read);
        } else {
            Problem(error);
        }
    }
    operationRows_ =
        installation != nullptr ? OperationRows(history_, *installation) : std::vector<SiteBookOperationRow>{};
    const QSignalBlocker quiet(operationList_);
    operationList_->clear();
    for (const SiteBookOperationRow& row : operationRows_) {
        operationList_->addTopLevelItem(
            Row({row.timeText, row.kindText, row.outcomeText, row.technician, row.changesText}));
    }
    // The changes column, the last, is left to stretch.
    for (int column = 0; column < 4; ++column) {
        operationList_->resizeColumnToContents(column);
    }
    UpdateButtons();
}

void SiteBookDlg::UpdateButtons()
{
    const SiteBookButtons buttons = SiteBookButtonsFor(ChosenInstallation(), ChosenOperation());
    report_->setEnabled(buttons.serviceReport);
    showBackup_->setEnabled(buttons.showBackup);
}

const SiteBookInstallationRow* SiteBookDlg::ChosenInstallation() const
{
    // indexOfTopLevelItem gives -1 when no item is current, so this returns null.
    const int index = installationList_->indexOfTopLevelItem(installationList_->currentItem());
    return index >= 0 && index < static_cast<int>(installationRows_.size())
               ? &installationRows_[static_cast<std::size_t>(index)]
               : nullptr;
}

const SiteBookOperationRow* SiteBookDlg::ChosenOperation() const
{
    const int index = operationList_->indexOfTopLevelItem(operationList_->currentItem());
    return index >= 0 && index < static_cast<int>(operationRows_.size())
               ? &operationRows_[static_cast<std::size_t>(index)]
               : nullptr;
}

void SiteBookDlg::WriteReport()
{
    const SiteBookInstallationRow* installation = ChosenInstallation();
    // The button's rule is checked again with no operation, since the report needs only the
    // installation.
    if (installation == nullptr || !SiteBookButtonsFor(installation, nullptr).serviceReport) {
        return;
    }
    // The visit of the chosen operation, else the last one.
    const SiteBookOperationRow* operation = ChosenOperation();
    const std::optional<ServiceVisit> visit =
        ChooseVisit(installation->unitSerial, history_,
                    operation != nullptr ? std::optional(VisitDayOf(operation->startMs)) : std::nullopt);
    // Without a visit to report on, the command does nothing.
    if (!visit) {
        return;
    }
    const std::optional<std::string> file = prompts_.ChooseSaveFile(this, {LoadUiString(kTextSiteBookReportSave), "pdf",
                                                                           LoadUiString(kTextSiteBookReportFiles)});
    // Cancelling the file chooser ends the command quietly.
    if (!file) {
        return;
    }
    std::string error;
    const std::int64_t nowMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(clock_.WallTime().time_since_epoch()).count();
    // A missing writer is reported like a failed write, naming the file with an empty error.
    if (!writeReport_ || !writeReport_(*visit, *file, nowMs, error)) {
        prompts_.Message(this, kTextSiteBookReportFailed, FormatUiString(kTextSiteBookReportFailed, *file, error),
                         MessageLook::Error);
    }
}

void SiteBookDlg::ShowBackup()
{
    const SiteBookOperationRow* operation = ChosenOperation();
    // Without an opener, the command does nothing.
    if (!SiteBookButtonsFor(ChosenInstallation(), operation).showBackup || !openUrl_) {
        return;
    }
    // The folder holding the backup file is opened, not the file itself.
    const std::filesystem::path folder = std::filesystem::path(operation->backupFile).parent_path();
    (void)openUrl_(QUrl::fromLocalFile(ToQString(folder.string())));
}

void SiteBookDlg::Problem(const std::string& error)
{
    // Without a book, the message names no file.
    const std::string file = book_ ? book_->File().string() : std::string();
    problem_->setText(ToQString(FormatUiString(kTextSiteBookUnreadable, file, error)));
    problem_->show();
}

}  // namespace quorfw
