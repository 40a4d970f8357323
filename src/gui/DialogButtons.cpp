/*
 * Builds a dialog's OK and Cancel buttons in one box the dialog owns, names each after its control
 * id so it can be found by name, and routes the box's accepted and rejected signals to the dialog.
 */
#include "gui/DialogButtons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

#include "base/UiStringIds.h"
#include "gui/ControlIds.h"
#include "gui/GuiText.h"

namespace quorfw {

namespace {
constexpr std::uint32_t kTextCancel = 2102;
}  // namespace

QDialogButtonBox* MakeOkCancelButtons(QDialog& dialog)
{
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* ok = buttons->addButton(UiText(kTextWiegandOk), QDialogButtonBox::AcceptRole);
    ok->setObjectName(ControlName(controlid::buttons::kOk));
    // As the default button, OK is the one Enter presses in the dialog.
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(UiText(kTextCancel), QDialogButtonBox::RejectRole);
    cancel->setObjectName(ControlName(controlid::buttons::kCancel));
    // accept() and reject() are virtual: a dialog that checks its values first gets its own.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

}  // namespace quorfw
