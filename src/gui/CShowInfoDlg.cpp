/*
 * A modal, read-only view of one package: title and name fields with their labels in a form, the
 * information text below them, and a single Close button that accepts. The fields are filled from
 * package_ each time the dialog is shown, so they reflect whatever package_ holds at that moment.
 */
#include "gui/CShowInfoDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/UiStringIds.h"
#include "gui/ControlIds.h"
#include "gui/GuiText.h"

namespace quorfw {

namespace {
constexpr std::uint32_t kTextTitleLabel = 2110;
constexpr std::uint32_t kTextNameLabel = 2117;
constexpr std::uint32_t kTextClose = 2102;
}  // namespace

CShowInfoDlg::CShowInfoDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("153"));
    setWindowTitle(UiText(kTextPackageInfoTitle));
    setModal(true);

    title_ = new QLineEdit(this);
    title_->setObjectName(ControlName(controlid::package::kTitle));
    title_->setReadOnly(true);
    name_ = new QLineEdit(this);
    name_->setObjectName(ControlName(controlid::package::kName));
    name_->setReadOnly(true);
    info_ = new QPlainTextEdit(this);
    info_->setObjectName(ControlName(controlid::package::kInformation));
    info_->setReadOnly(true);
    // Together with the stretch of 1 given to this box in the layout, this keeps the information
    // text readable; any extra height goes to it rather than to the form or the buttons.
    info_->setMinimumSize(420, 200);

    auto* titleLabel = new QLabel(UiText(kTextTitleLabel), this);
    titleLabel->setObjectName(ControlName(controlid::package::kTitleLabel));
    // The buddy makes a mnemonic in the label's text move focus to the field.
    titleLabel->setBuddy(title_);
    auto* nameLabel = new QLabel(UiText(kTextNameLabel), this);
    nameLabel->setObjectName(ControlName(controlid::package::kNameLabel));
    nameLabel->setBuddy(name_);

    auto* form = new QFormLayout;
    form->addRow(titleLabel, title_);
    form->addRow(nameLabel, name_);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(UiText(kTextClose), QDialogButtonBox::AcceptRole);
    // Close is the accepting button, so it carries the OK control id.
    close->setObjectName(ControlName(controlid::buttons::kOk));
    close->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(info_, 1);
    layout->addWidget(buttons);
}

void CShowInfoDlg::showEvent(QShowEvent* event)
{
    // The texts are set before the base class shows the dialog, so it never appears with the
    // previous package's text; every show event refreshes them, spontaneous ones included.
    title_->setText(ToQString(package_.GetTitle()));
    name_->setText(ToQString(package_.GetName()));
    info_->setPlainText(ToQString(package_.GetInfoText()));
    QDialog::showEvent(event);
}

}  // namespace quorfw
