#pragma once

#include <QFrame>

#include <array>
#include <string>

#include "model/GridRows.h"
#include "model/UpdateHost.h"

class QAction;
class QLineEdit;

namespace quorfw {

// The installation grid of the main window: a header, the control unit's row and the module
// rows, each cell carrying its control id. It shows what the host's row calls report.
class InstallationGrid final : public QFrame {
    Q_OBJECT

public:
    explicit InstallationGrid(QWidget* parent = nullptr);

    // A new display: the identity cells of the scanned rows are hidden.
    void HideIdentities();
    void ShowRow(int row, const RowIdentity& identity, bool visible);
    void SetAvailableVersion(int row, const std::string& text);
    void SetUpdateStateText(int row, const std::string& text);
    void ShowAvailabilityCells(int row, bool visible);
    // What the station said after its restart: a small icon in front of the update state,
    // of its own shape for each outcome (so that it is told apart without colour), and the
    // state's tool tip. A new update-state text removes both.
    void SetRestartCheck(int row, RestartCheck check);

private:
    struct RowWidgets {
        QLineEdit* serial = nullptr;
        QLineEdit* version = nullptr;
        QLineEdit* name = nullptr;  // none for the unit row
        QLineEdit* available = nullptr;
        QLineEdit* state = nullptr;
        QAction* stateIcon = nullptr;
    };

    void RemoveStateIcon(RowWidgets& widgets);

    [[nodiscard]] RowWidgets& Row(int row);

    std::array<RowWidgets, kModuleRowCount> modules_{};
    RowWidgets unit_{};
};

}  // namespace quorfw
