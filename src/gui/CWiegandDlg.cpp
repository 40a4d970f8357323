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
#include "gui/GuiText.h"
#include "gui/WindowPrompts.h"

namespace quorfw {

namespace {

constexpr int kSerialLabelId = 1072;
constexpr int kSerialId = 1073;
constexpr int kVersionLabelId = 1074;
constexpr int kVersionId = 1075;
constexpr int kOemCodeLengthLabelId = 1077;
constexpr int kOemCodeLengthId = 1087;
constexpr int kOemCodeLabelId = 1103;
constexpr int kOemCodeId = 1102;
constexpr int kFacilityCodeLengthLabelId = 1078;
constexpr int kFacilityCodeLengthId = 1081;
constexpr int kUserIdLengthLabelId = 1079;
constexpr int kUserIdLengthId = 1082;
constexpr int kTotalLengthId = 1083;
constexpr int kProtocolGroupId = 1101;
constexpr int kPerScannerRadioId = 1085;
constexpr int kSingleCodeRadioId = 1084;
constexpr int kSerialColumnId = 1089;
constexpr int kFacilityCodeColumnId = 1090;
constexpr int kFacilityCodeId = 1100;
constexpr std::array<int, kWiegandScanners> kScannerLabelIds{1086, 1092, 1095, 1098};
constexpr std::array<int, kWiegandScanners> kScannerSerialIds{1080, 1091, 1094, 1097};
constexpr std::array<int, kWiegandScanners> kScannerFacilityCodeIds{1088, 1093, 1096, 1099};

// The radio button of the one facility code keeps the text its template gives it.
const char* const kSingleCodeRadioText = "FacilityCode:";

QLabel* MakeLabel(QWidget* parent, int id, std::uint32_t textId)
{
    auto* label = new QLabel(UiText(textId), parent);
    label->setObjectName(ControlName(static_cast<std::uint32_t>(id)));
    return label;
}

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
    BuildControls();
    SetSettings(WiegandSettings{});
}

QLineEdit* CWiegandDlg::MakeEdit(int id)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(ControlName(static_cast<std::uint32_t>(id)));
    connect(edit, &QLineEdit::textChanged, this, [this, edit] { OnEdited(edit); });
    return edit;
}

void CWiegandDlg::BuildControls()
{
    serial_ = new QLabel(this);
    serial_->setObjectName(ControlName(kSerialId));
    serial_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    version_ = new QLabel(this);
    version_->setObjectName(ControlName(kVersionId));
    version_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    oemCodeLength_ = MakeEdit(kOemCodeLengthId);
    oemCode_ = MakeEdit(kOemCodeId);
    facilityCodeLength_ = MakeEdit(kFacilityCodeLengthId);
    userIdLength_ = MakeEdit(kUserIdLengthId);
    totalLength_ = new QLineEdit(this);
    totalLength_->setObjectName(ControlName(kTotalLengthId));
    totalLength_->setReadOnly(true);
    totalLength_->setFocusPolicy(Qt::NoFocus);

    auto* settings = new QGridLayout;
    settings->setHorizontalSpacing(8);
    settings->addWidget(MakeLabel(this, kSerialLabelId, kTextWiegandSerialLabel), 0, 0);
    settings->addWidget(serial_, 0, 1, 1, 3);
    settings->addWidget(MakeLabel(this, kVersionLabelId, kTextWiegandVersionLabel), 1, 0);
    settings->addWidget(version_, 1, 1, 1, 3);
    auto addEdit = [&](int labelId, std::uint32_t textId, QLineEdit* edit, int row, int column) {
        QLabel* label = MakeLabel(this, labelId, textId);
        label->setBuddy(edit);
        settings->addWidget(label, row, column);
        settings->addWidget(edit, row, column + 1);
    };
    addEdit(kOemCodeLengthLabelId, kTextWiegandOemCodeLengthLabel, oemCodeLength_, 2, 0);
    addEdit(kOemCodeLabelId, kTextWiegandOemCodeLabel, oemCode_, 2, 2);
    addEdit(kFacilityCodeLengthLabelId, kTextWiegandFacilityCodeLengthLabel, facilityCodeLength_, 3, 0);
    addEdit(kUserIdLengthLabelId, kTextWiegandUserIdLengthLabel, userIdLength_, 4, 0);
    settings->addWidget(totalLength_, 4, 3);
    settings->setColumnStretch(1, 1);
    settings->setColumnStretch(3, 1);

    auto* group = new QGroupBox(UiText(kTextWiegandProtocolGroup), this);
    group->setObjectName(ControlName(kProtocolGroupId));
    singleCode_ = new QRadioButton(QString::fromLatin1(kSingleCodeRadioText), group);
    singleCode_->setObjectName(ControlName(kSingleCodeRadioId));
    perScanner_ = new QRadioButton(UiText(kTextWiegandPerScannerRadio), group);
    perScanner_->setObjectName(ControlName(kPerScannerRadioId));
    auto* modes = new QButtonGroup(this);
    modes->addButton(singleCode_);
    modes->addButton(perScanner_);
    // A click applies its mode, also on the radio that is already selected.
    connect(singleCode_, &QRadioButton::clicked, this, [this] { OnModeClicked(false); });
    connect(perScanner_, &QRadioButton::clicked, this, [this] { OnModeClicked(true); });
    facilityCode_ = MakeEdit(kFacilityCodeId);

    auto* protocol = new QGridLayout(group);
    protocol->setHorizontalSpacing(8);
    protocol->addWidget(singleCode_, 0, 0);
    protocol->addWidget(facilityCode_, 0, 2);
    protocol->addWidget(perScanner_, 1, 0, 1, 3);
    protocol->addWidget(MakeLabel(group, kSerialColumnId, kTextWiegandSerialColumn), 2, 1);
    protocol->addWidget(MakeLabel(group, kFacilityCodeColumnId, kTextWiegandFacilityCodeColumn), 2, 2);
    for (std::size_t i = 0; i < kWiegandScanners; ++i) {
        ScannerRow& row = scanners_[i];
        row.label = MakeLabel(group, kScannerLabelIds[i], kTextWiegandScanner1Label + static_cast<std::uint32_t>(i));
        row.serial = MakeEdit(kScannerSerialIds[i]);
        row.serial->setMinimumWidth(row.serial->fontMetrics().horizontalAdvance(QStringLiteral("0")) * 18);
        row.facilityCode = MakeEdit(kScannerFacilityCodeIds[i]);
        row.label->setBuddy(row.serial);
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
    form_ = WiegandForm(settings);
    serial_->setText(ToQString(settings.serialNumber));
    version_->setText(ToQString(settings.unitVersionText));
    ShowForm();
}

void CWiegandDlg::ShowForm()
{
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
    perScanner_->setChecked(form_.PerScannerMode());
    singleCode_->setChecked(!form_.PerScannerMode());
    showing_ = false;
}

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
        return scanners_.at(field.scanner).serial;
    case WiegandField::ScannerFacilityCode:
        return scanners_.at(field.scanner).facilityCode;
    }
    return nullptr;
}

void CWiegandDlg::accept()
{
    const std::optional<WiegandFieldRef> failed = form_.Accept();
    if (!failed) {
        QDialog::accept();
        return;
    }
    if (QLineEdit* edit = EditOf(form_.EditToCorrect(*failed))) {
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
    }
    prompts_.Message(this, kTextWiegandInvalid, LoadUiString(kTextWiegandInvalid), MessageLook::Plain);
}

}  // namespace quorfw
