#pragma once

#include <QDialog>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "packages/UpdateFile.h"

class QPushButton;
class QTreeWidget;

namespace quorfw {

class WindowPrompts;

// The device firmware selection (template 186): the packages of its own copy of the package
// list that carry finger scanner device firmware, last first (list 1104: title, name, the
// module-type-5 version). OK or a double click on a row asks the user to confirm, naming
// the scanner, its current version and the version to be programmed; yes chooses that
// row's package. OK is disabled while no row is selected.
class CUpdDeviceDlg : public QDialog {
    Q_OBJECT
public:
    explicit CUpdDeviceDlg(WindowPrompts& prompts, QWidget* parent = nullptr);

    // Empties the dialog's list and takes a copy of packages; listed at the next showing.
    void SetPackages(std::vector<UpdateFile> packages);
    // The scanner the firmware is for, as the last scan showed it: named in the question.
    void SetScanner(std::string serial, std::uint32_t version);

    // After OK: the chosen package, in the dialog's own list; null before a choice.
    [[nodiscard]] const UpdateFile* ChosenPackage() const;

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillList();

    WindowPrompts& prompts_;
    std::vector<UpdateFile> packages_;
    std::optional<std::size_t> chosen_;
    std::string scannerSerial_;
    std::uint32_t scannerVersion_ = 0;
    QTreeWidget* list_;
    QPushButton* ok_ = nullptr;
};

}  // namespace quorfw
