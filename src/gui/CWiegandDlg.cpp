/*
 * Builds the Wiegand settings dialog and keeps its widgets and a WiegandForm in step. ShowForm
 * writes the form's edit texts, enabled states, total length and mode into the widgets with
 * showing_ set, so the textChanged signals this causes are ignored. Typing flows the other way:
 * OnEdited copies the text into the matching form string, and only a length edit makes the form
 * reprocess and the widgets redraw. A radio click selects the form's mode and redraws. On OK the
 * form checks the values; a failure focuses and selects the edit the form names and shows the
 * invalid message.
 */
#include "gui/CWiegandDlg.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "gui/DialogButtons.h"
#include "gui/ControlIds.h"
#include "gui/GuiText.h"
#include "gui/WindowPrompts.h"

namespace quorfw {

namespace {

namespace ids = controlid::wiegand;

// The radio button of the one facility code keeps the text its template gives it.
const char* const kSingleCodeRadioText = "FacilityCode:";

// A label for textId whose object name is the control id.
QLabel* MakeLabel(QWidget* parent, int id, std::uint32_t textId)
{
    auto* label = new QLabel(UiText(textId), parent);
    label->setObjectName(ControlName(static_cast<std::uint32_t>(id)));
    return label;
}

// setText would also move the cursor to the end and drop the selection and undo history, so an
// edit whose text already matches is left untouched when ShowForm redraws.
void SetEditText(QLineEdit* edit, const std::string& text)
{
    const QString shown = ToQString(text);
    if (edit->text() != shown) {
        edit->setText(shown);
    }
}

}  // namespace

CWiegandDlg::CWiegandDlg(WindowPrompts& prompts, QWidget* parent) : QDialog(parent), prompts_(prompts)
{
    setObjectName(QStringLiteral("178"));
    setWindowTitle(UiText(kTextWiegandCommand));
    setModal(true);
    // The controls must exist before SetSettings fills them; default settings give a first display
    // until the caller sets real ones.
    BuildControls();
    SetSettings(WiegandSettings{});
}

QLineEdit* CWiegandDlg::MakeEdit(int id)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(ControlName(static_cast<std::uint32_t>(id)));
    // Every edit made here reports itself, so one handler serves all; FormTextOf finds which form
    // string it belongs to.
    connect(edit, &QLineEdit::textChanged, this, [this, edit] { OnEdited(edit); });
    return edit;
}

void CWiegandDlg::BuildControls()
{
    serial_ = new QLabel(this);
    serial_->setObjectName(ControlName(ids::kSerial));
    serial_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    version_ = new QLabel(this);
    version_->setObjectName(ControlName(ids::kVersion));
    version_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    oemCodeLength_ = MakeEdit(ids::kOemCodeLength);
    oemCode_ = MakeEdit(ids::kOemCode);
    facilityCodeLength_ = MakeEdit(ids::kFacilityCodeLength);
    userIdLength_ = MakeEdit(ids::kUserIdLength);
    // The total length is made without MakeEdit: it is shown, not typed, so it has no textChanged
    // handler and no form string.
    totalLength_ = new QLineEdit(this);
    totalLength_->setObjectName(ControlName(ids::kTotalLength));
    totalLength_->setReadOnly(true);
    totalLength_->setFocusPolicy(Qt::NoFocus);

    auto* settings = new QGridLayout;
    settings->setHorizontalSpacing(8);
    settings->addWidget(MakeLabel(this, ids::kSerialLabel, kTextWiegandSerialLabel), 0, 0);
    settings->addWidget(serial_, 0, 1, 1, 3);
    settings->addWidget(MakeLabel(this, ids::kVersionLabel, kTextWiegandVersionLabel), 1, 0);
    settings->addWidget(version_, 1, 1, 1, 3);
    auto addEdit = [&](int labelId, std::uint32_t textId, QLineEdit* edit, int row, int column) {
        QLabel* label = MakeLabel(this, labelId, textId);
        label->setBuddy(edit);
        settings->addWidget(label, row, column);
        settings->addWidget(edit, row, column + 1);
    };
    addEdit(ids::kOemCodeLengthLabel, kTextWiegandOemCodeLengthLabel, oemCodeLength_, 2, 0);
    addEdit(ids::kOemCodeLabel, kTextWiegandOemCodeLabel, oemCode_, 2, 2);
    addEdit(ids::kFacilityCodeLengthLabel, kTextWiegandFacilityCodeLengthLabel, facilityCodeLength_, 3, 0);
    addEdit(ids::kUserIdLengthLabel, kTextWiegandUserIdLengthLabel, userIdLength_, 4, 0);
    settings->addWidget(totalLength_, 4, 3);
    settings->setColumnStretch(1, 1);
    settings->setColumnStretch(3, 1);

    auto* group = new QGroupBox(UiText(kTextWiegandProtocolGroup), this);
    group->setObjectName(ControlName(ids::kProtocolGroup));
    singleCode_ = new QRadioButton(QString::fromLatin1(kSingleCodeRadioText), group);
    singleCode_->setObjectName(ControlName(ids::kSingleCodeRadio));
    perScanner_ = new QRadioButton(UiText(kTextWiegandPerScannerRadio), group);
    perScanner_->setObjectName(ControlName(ids::kPerScannerRadio));
    auto* modes = new QButtonGroup(this);
    modes->addButton(singleCode_);
    modes->addButton(perScanner_);
    // A click applies its mode, also on the radio that is already selected.
    connect(singleCode_, &QRadioButton::clicked, this, [this] { OnModeClicked(false); });
    connect(perScanner_, &QRadioButton::clicked, this, [this] { OnModeClicked(true); });
    facilityCode_ = MakeEdit(ids::kFacilityCode);

    auto* protocol = new QGridLayout(group);
    protocol->setHorizontalSpacing(8);
    protocol->addWidget(singleCode_, 0, 0);
    protocol->addWidget(facilityCode_, 0, 2);
    protocol->addWidget(perScanner_, 1, 0, 1, 3);
    protocol->addWidget(MakeLabel(group, ids::kSerialColumn, kTextWiegandSerialColumn), 2, 1);
    protocol->addWidget(MakeLabel(group, ids::kFacilityCodeColumn, kTextWiegandFacilityCodeColumn), 2, 2);
    for (std::size_t i = 0; i < kWiegandScanners; ++i) {
        ScannerRow& row = scanners_[i];
        // Scanner label text ids run consecutively: scanner i uses kTextWiegandScanner1Label + i.
        row.label = MakeLabel(group, ids::kScannerLabels[i], kTextWiegandScanner1Label + static_cast<std::uint32_t>(i));
        row.serial = MakeEdit(ids::kScannerSerials[i]);
        // Wide enough for 18 digits of the edit's font.
        row.serial->setMinimumWidth(row.serial->fontMetrics().horizontalAdvance(QStringLiteral("0")) * 18);
        row.facilityCode = MakeEdit(ids::kScannerFacilityCodes[i]);
        row.label->setBuddy(row.serial);
        // Rows 0 to 2 hold the single code radio, the per-scanner radio and the column headers, so
        // scanner i goes on row 3 + i.
        const int gridRow = 3 + static_cast<int>(i);
        protocol->addWidget(row.label, gridRow, 0);
        protocol->addWidget(row.serial, gridRow, 1);
        protocol->addWidget(row.facilityCode, gridRow, 2);
    }
    protocol->setColumnStretch(1, 3);
    protocol->setColumnStretch(2, 2);

    QDialogButtonBox* buttons = MakeOkCancelButtons(*this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(settings);
    layout->addWidget(group);
    layout->addWidget(buttons);
}

void CWiegandDlg::SetSettings(const WiegandSettings& settings)
{
    // The form is rebuilt from the settings, discarding earlier edits; the serial and version
    // labels show the settings directly and are not part of the form.
    form_ = WiegandForm(settings);
    serial_->setText(ToQString(settings.serialNumber));
    version_->setText(ToQString(settings.unitVersionText));
    ShowForm();
}

void CWiegandDlg::ShowForm()
{
    // Set for the whole redraw: each setText below may fire textChanged, and OnEdited must not
    // feed the form's own values back into it midway.
    showing_ = true;
    const WiegandEdits& edits = form_.edits;
    SetEditText(oemCodeLength_, edits.oemCodeLength);
    SetEditText(oemCode_, edits.oemCode);
    SetEditText(facilityCodeLength_, edits.facilityCodeLength);
    SetEditText(userIdLength_, edits.userIdLength);
    SetEditText(facilityCode_, edits.facilityCode);
    for (std::size_t i = 0; i < kWiegandScanners; ++i) {
        SetEditText(scanners_[i].serial, edits.scannerSerial[i]);
        SetEditText(scanners_[i].facilityCode, edits.scannerFacilityCode[i]);
        scanners_[i].serial->setEnabled(form_.ScannerEditsEnabled());
        scanners_[i].facilityCode->setEnabled(form_.ScannerEditsEnabled());
    }
    oemCode_->setEnabled(form_.OemCodeEnabled());
    facilityCode_->setEnabled(form_.FacilityCodeEnabled());
    totalLength_->setText(ToQString(form_.TotalFrameLengthText()));
    // setChecked does not emit clicked, so restoring the radios does not re-enter OnModeClicked.
    perScanner_->setChecked(form_.PerScannerMode());
    singleCode_->setChecked(!form_.PerScannerMode());
    showing_ = false;
}

// Maps a widget to the form string it edits; null for any widget not bound to the form, such as
// the total length.
std::string* CWiegandDlg::FormTextOf(QLineEdit* edit)
{
    WiegandEdits& edits = form_.edits;
    if (edit == oemCodeLength_) {
        return &edits.oemCodeLength;
    }
    if (edit == oemCode_) {
        return &edits.oemCode;
    }
    if (edit == facilityCodeLength_) {
        return &edits.facilityCodeLength;
    }
    if (edit == userIdLength_) {
        return &edits.userIdLength;
    }
    if (edit == facilityCode_) {
        return &edits.facilityCode;
    }
    for (std::size_t i = 0; i < kWiegandScanners; ++i) {
        if (edit == scanners_[i].serial) {
            return &edits.scannerSerial[i];
        }
        if (edit == scanners_[i].facilityCode) {
            return &edits.scannerFacilityCode[i];
        }
    }
    return nullptr;
}

void CWiegandDlg::OnEdited(QLineEdit* edit)
{
    if (showing_) {
        return;
    }
    std::string* text = FormTextOf(edit);
    if (text == nullptr) {
        return;
    }
    *text = edit->text().toStdString();
    // Only a length edit is passed to the form for reprocessing and followed by a redraw; an OEM
    // code, facility code or scanner edit only updates its string, so the widgets stay as typed.
    if (edit == oemCodeLength_) {
        form_.OemCodeLengthEdited();
    } else if (edit == facilityCodeLength_) {
        form_.FacilityCodeLengthEdited();
    } else if (edit == userIdLength_) {
        form_.UserIdLengthEdited();
    } else {
        return;
    }
    ShowForm();
}

void CWiegandDlg::OnModeClicked(bool perScanner)
{
    // Also reached when the already selected radio is clicked, so SelectMode may run with the
    // current mode.
    form_.SelectMode(perScanner);
    ShowForm();
}

QLineEdit* CWiegandDlg::EditOf(const WiegandFieldRef& field) const
{
    switch (field.field) {
    case WiegandField::OemCodeLength:
        return oemCodeLength_;
    case WiegandField::OemCode:
        return oemCode_;
    case WiegandField::FacilityCodeLength:
        return facilityCodeLength_;
    case WiegandField::UserIdLength:
        return userIdLength_;
    case WiegandField::FacilityCode:
        return facilityCode_;
    case WiegandField::ScannerSerial:
        // at throws std::out_of_range for a scanner index of kWiegandScanners or more rather than
        // reading past the array.
        return scanners_.at(field.scanner).serial;
    case WiegandField::ScannerFacilityCode:
        return scanners_.at(field.scanner).facilityCode;
    }
    // Reached only for a field value outside the listed cases; accept then moves no focus.
    return nullptr;
}

void CWiegandDlg::accept()
{
    const std::optional<WiegandFieldRef> failed = form_.Accept();
    if (!failed) {
        QDialog::accept();
        return;
    }
    // EditToCorrect turns the failed field into the field whose edit gets the focus; when EditOf
    // gives null, only the message appears.
    if (QLineEdit* edit = EditOf(form_.EditToCorrect(*failed))) {
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
    }
    // The dialog stays open: QDialog::accept is not called on this path.
    prompts_.Message(this, kTextWiegandInvalid, LoadUiString(kTextWiegandInvalid), MessageLook::Plain);
}

}  // namespace quorfw
