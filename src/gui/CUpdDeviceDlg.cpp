#include "gui/CUpdDeviceDlg.h"

#include <array>

#include <QDialogButtonBox>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "packages/VersionNumber.h"
#include "model/DeviceFirmwareList.h"
#include "gui/DialogButtons.h"
#include "gui/ControlIds.h"
#include "gui/GuiText.h"
#include "gui/ReportList.h"
#include "gui/WindowPrompts.h"

namespace quorfw {

namespace {

struct Column {
    std::uint32_t headerId;
    int widthPx;
};
constexpr std::array<Column, 3> kColumns{{
    {kTextColumnTitle, 160},
    {kTextColumnName, 80},
    {kTextColumnSection3, 80},
}};

// Each row carries the index of its package in the dialog's list.
constexpr int kPackageIndexRole = Qt::UserRole;

}  // namespace

CUpdDeviceDlg::CUpdDeviceDlg(WindowPrompts& prompts, QWidget* parent) : QDialog(parent), prompts_(prompts)
{
    setObjectName(QStringLiteral("186"));
    setWindowTitle(UiText(kTextDeviceFirmwareCommand));
    setModal(true);

    std::vector<ReportColumn> columns;
    for (const Column& column : kColumns) {
        columns.push_back({column.headerId, column.widthPx});
    }
    list_ = MakeReportList(*this, controlid::firmware::kPackageList, columns);
    // Double clicks and OK take the whole row.
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setMinimumSize(list_->minimumWidth() + 4, 180);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });

    QDialogButtonBox* buttons = MakeOkCancelButtons(*this);
    // Nothing selected, nothing to program.
    ok_ = buttons->findChild<QPushButton*>(ControlName(controlid::buttons::kOk));
    connect(list_, &QTreeWidget::itemSelectionChanged, this,
            [this] { ok_->setEnabled(!list_->selectedItems().isEmpty()); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);
}

void CUpdDeviceDlg::SetPackages(std::vector<UpdateFile> packages)
{
    packages_ = std::move(packages);
    chosen_.reset();
    list_->clear();
}

void CUpdDeviceDlg::SetScanner(std::string serial, std::uint32_t version)
{
    scannerSerial_ = std::move(serial);
    scannerVersion_ = version;
}

const UpdateFile* CUpdDeviceDlg::ChosenPackage() const
{
    return chosen_ && *chosen_ < packages_.size() ? &packages_[*chosen_] : nullptr;
}

void CUpdDeviceDlg::showEvent(QShowEvent* event)
{
    // A showing lists the packages afresh; the window system showing it again does not.
    if (!event->spontaneous())
        FillList();
    QDialog::showEvent(event);
}

void CUpdDeviceDlg::FillList()
{
    chosen_.reset();
    list_->clear();
    for (const DeviceFirmwareRow& row : DeviceFirmwareList(packages_)) {
        auto* item =
            new QTreeWidgetItem(QStringList{ToQString(row.title), ToQString(row.name), ToQString(row.version)});
        item->setData(0, kPackageIndexRole, static_cast<qulonglong>(row.packageIndex));
        list_->addTopLevelItem(item);
    }
    ok_->setEnabled(false);
}

void CUpdDeviceDlg::accept()
{
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    // Without a selected row there is nothing to program: the dialog stays open.
    if (selected.isEmpty()) {
        return;
    }
    const auto index = static_cast<std::size_t>(selected.front()->data(0, kPackageIndexRole).toULongLong());
    // The scanner restarts with the new firmware: the user says yes to this scanner and
    // this version first. No leaves the dialog open for another choice.
    const std::string question = FormatUiString(kTextDeviceFirmwareConfirm, scannerSerial_,
                                                VersionText(scannerVersion_), selected.front()->text(2).toStdString());
    if (!prompts_.AskOkCancel(this, kTextDeviceFirmwareConfirm, question)) {
        return;
    }
    chosen_ = index;
    QDialog::accept();
}

}  // namespace quorfw
