#pragma once

#include <QDialog>

#include <array>
#include <optional>

#include "model/WiegandForm.h"
#include "model/WiegandSettings.h"

class QLabel;
class QLineEdit;
class QRadioButton;

namespace quorfw {

class WindowPrompts;

// The Wiegand settings dialog (template 178): the unit's serial number and version, the
// three lengths and the OEM code, the total frame length, and either the one facility code
// or a serial number and facility code per finger scanner. It binds its widgets to a
// WiegandForm, which decides what is enabled, what the edits show and whether OK passes;
// a refused OK keeps the dialog open, puts the focus on the edit to correct and says so
// with message 3100 in a plain box.
class CWiegandDlg : public QDialog {
    Q_OBJECT
public:
    explicit CWiegandDlg(WindowPrompts& prompts, QWidget* parent = nullptr);

    // The dialog's initialisation: the controls show these settings and their mode.
    void SetSettings(const WiegandSettings& settings);
    // After OK: the settings as confirmed.
    [[nodiscard]] const WiegandSettings& Settings() const { return form_.Settings(); }

public slots:
    void accept() override;

private:
    struct ScannerRow {
        QLabel* label = nullptr;
        QLineEdit* serial = nullptr;
        QLineEdit* facilityCode = nullptr;
    };

    void BuildControls();
    QLineEdit* MakeEdit(int id);
    // The form's edits and rules into the widgets; the widgets' own signals stay quiet.
    void ShowForm();
    void OnEdited(QLineEdit* edit);
    void OnModeClicked(bool perScanner);
    [[nodiscard]] QLineEdit* EditOf(const WiegandFieldRef& field) const;
    [[nodiscard]] std::string* FormTextOf(QLineEdit* edit);

    WindowPrompts& prompts_;
    WiegandForm form_{WiegandSettings{}};
    bool showing_ = false;

    QLabel* serial_ = nullptr;
    QLabel* version_ = nullptr;
    QLineEdit* oemCodeLength_ = nullptr;
    QLineEdit* oemCode_ = nullptr;
    QLineEdit* facilityCodeLength_ = nullptr;
    QLineEdit* userIdLength_ = nullptr;
    QLineEdit* totalLength_ = nullptr;
    QRadioButton* perScanner_ = nullptr;
    QRadioButton* singleCode_ = nullptr;
    QLineEdit* facilityCode_ = nullptr;
    std::array<ScannerRow, kWiegandScanners> scanners_{};
};

}  // namespace quorfw
