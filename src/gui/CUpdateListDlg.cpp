/*
 * Shows the version list: every package of the dialog's own copy of the list, last first, in a
 * report list, with the title and name of one package, the member, in read-only edits below. Each
 * showing refills the rows and puts the member on the first package, the bottom row. Selecting a
 * focused row makes that row's package the member, and the filling_ flag keeps the list's signals
 * from doing so while rows are added. Info opens the package information dialog for the member
 * when CanShowInformation allows it.
 */
#include "gui/CUpdateListDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "base/UiStringIds.h"
#include "model/VersionListTable.h"
#include "gui/ControlIds.h"
#include "gui/GuiText.h"
#include "gui/ReportList.h"

namespace quorfw {

namespace {
// Text ids for the two edit labels and the Close button, looked up with UiText.
constexpr std::uint32_t kTextTitleLabel = 2110;
constexpr std::uint32_t kTextNameLabel = 2117;
constexpr std::uint32_t kTextClose = 2102;
}  // namespace

CUpdateListDlg::CUpdateListDlg(QWidget* parent) : QDialog(parent), infoDialog_(this)
{
    setObjectName(QStringLiteral("154"));
    setWindowTitle(UiText(kTextVersionListTitle));
    setModal(true);

    std::vector<ReportColumn> columns;
    for (const VersionListColumn& column : kVersionListColumns) {
        columns.push_back({column.headerId, column.widthPx});
    }
    list_ = MakeReportList(*this, controlid::package::kVersionList, columns);
    list_->setMinimumHeight(220);
    // The member follows the row that is both focused and selected.
    connect(list_, &QTreeWidget::currentItemChanged, this, &CUpdateListDlg::OnFocusedRowChanged);
    // A row can become current before it is selected, so both signals lead to the same handler,
    // which acts only once both hold.
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &CUpdateListDlg::OnFocusedRowChanged);

    title_ = new QLineEdit(this);
    title_->setObjectName(ControlName(controlid::package::kTitle));
    title_->setReadOnly(true);
    name_ = new QLineEdit(this);
    name_->setObjectName(ControlName(controlid::package::kName));
    name_->setReadOnly(true);
    auto* titleLabel = new QLabel(UiText(kTextTitleLabel), this);
    titleLabel->setObjectName(ControlName(controlid::package::kTitleLabel));
    titleLabel->setBuddy(title_);
    auto* nameLabel = new QLabel(UiText(kTextNameLabel), this);
    nameLabel->setObjectName(ControlName(controlid::package::kNameLabel));
    nameLabel->setBuddy(name_);
    info_ = new QPushButton(UiText(kTextInfoButton), this);
    info_->setObjectName(ControlName(controlid::package::kInfoButton));
    // Stays disabled until ShowMember finds a member whose information can be shown.
    info_->setEnabled(false);
    connect(info_, &QPushButton::clicked, this, &CUpdateListDlg::OnInfo);

    auto* member = new QGridLayout;
    member->addWidget(titleLabel, 0, 0);
    member->addWidget(title_, 0, 1);
    member->addWidget(nameLabel, 1, 0);
    member->addWidget(name_, 1, 1);
    member->addWidget(info_, 0, 2);
    member->setColumnStretch(1, 1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(UiText(kTextClose), QDialogButtonBox::AcceptRole);
    close->setObjectName(ControlName(controlid::buttons::kOk));
    // Enter closes, as Escape does; it is not the Info button's click.
    close->setDefault(true);
    info_->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(member);
    layout->addWidget(buttons);
}

void CUpdateListDlg::SetPackages(std::vector<UpdateFile> packages)
{
    packages_ = std::move(packages);
}

void CUpdateListDlg::showEvent(QShowEvent* event)
{
    // Runs on every show, spontaneous ones included, so the rows and the member are rebuilt each
    // time.
    FillList();
    QDialog::showEvent(event);
}

void CUpdateListDlg::FillList()
{
    // Clearing and adding rows emit currentItemChanged; while filling_ is set, OnFocusedRowChanged
    // returns at once and leaves member_ alone.
    filling_ = true;
    list_->clear();
    // Last package first; the member ends on the first package, the bottom row.
    for (auto it = packages_.rbegin(); it != packages_.rend(); ++it) {
        member_ = *it;
        QStringList cells;
        for (const std::string& cell : VersionListCells(*it))
            cells << ToQString(cell);
        list_->addTopLevelItem(new QTreeWidgetItem(cells));
    }
    filling_ = false;
    // The bottom row is the member's; marking it keeps the list and the edits in agreement.
    if (QTreeWidgetItem* bottom = list_->topLevelItem(list_->topLevelItemCount() - 1))
        list_->setCurrentItem(bottom);
    // With no packages there is no bottom row, topLevelItem(-1) gives null and member_ keeps its
    // earlier package, which ShowMember shows again.
    ShowMember();
}

void CUpdateListDlg::ShowMember()
{
    title_->setText(ToQString(member_.GetTitle()));
    name_->setText(ToQString(member_.GetName()));
    info_->setEnabled(CanShowInformation(member_));
}

void CUpdateListDlg::OnFocusedRowChanged()
{
    // A row that is current but not selected, or any change during FillList, leaves the member as
    // it is.
    QTreeWidgetItem* current = list_->currentItem();
    if (filling_ || current == nullptr || !current->isSelected())
        return;
    const int row = list_->indexOfTopLevelItem(current);
    if (row < 0 || static_cast<std::size_t>(row) >= packages_.size())
        return;
    // Rows run opposite to packages_: with three packages, row 0 shows packages_[2] and row 2
    // shows packages_[0]; PackageIndexOfVersionListRow turns the row into the index into
    // packages_.
    member_ = packages_[PackageIndexOfVersionListRow(packages_.size(), static_cast<std::size_t>(row))];
    ShowMember();
}

void CUpdateListDlg::OnInfo()
{
    if (!CanShowInformation(member_))
        return;
    // The information dialog is a member reused for every click; exec blocks until it closes.
    infoDialog_.SetPackage(member_);
    infoDialog_.exec();
}

}  // namespace quorfw
