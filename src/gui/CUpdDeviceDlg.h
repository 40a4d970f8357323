#pragma once

#include <QDialog>

#include <cstddef>
#include <optional>
#include <vector>

#include "packages/UpdateFile.h"

class QTreeWidget;

namespace quorfw {

// The device firmware selection (template 186): the packages of its own copy of the package
// list that carry finger scanner device firmware, last first (list 1104: title, name, the
// module-type-5 version). OK or a double click on a row chooses that row's package; OK
// without a selected row leaves the dialog open.
class CUpdDeviceDlg : public QDialog {
    Q_OBJECT
public:
    explicit CUpdDeviceDlg(QWidget* parent = nullptr);

    // Empties the dialog's list and takes a copy of packages; listed at the next showing.
    void SetPackages(std::vector<UpdateFile> packages);

    // After OK: the chosen package, in the dialog's own list; null before a choice.
    [[nodiscard]] const UpdateFile* ChosenPackage() const;

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillList();

    std::vector<UpdateFile> packages_;
    std::optional<std::size_t> chosen_;
    QTreeWidget* list_;
};

}  // namespace quorfw
