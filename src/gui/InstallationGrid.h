#pragma once

#include <QFrame>

#include <array>
#include <optional>
#include <string>

#include "model/GridRows.h"
#include "model/StationKind.h"
#include "model/UpdateHost.h"

class QAction;
class QLabel;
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
    // The station a shown row holds: the picture of its kind in front of the row, and the
    // tool tip of its picture and identity cells. Hidden with the row's identity, and for
    // no kind (the row holds no station).
    void ShowStation(int row, std::optional<StationKind> kind, const QString& toolTip);
    // The picture of a row, named "station<row>" ("station-unit" for the unit row).
    [[nodiscard]] QLabel* StationPicture(int row) { return Row(row).picture; }

private:
    struct RowWidgets {
        QLineEdit* serial = nullptr;
        QLineEdit* version = nullptr;
        QLineEdit* name = nullptr;  // none for the unit row
        QLineEdit* available = nullptr;
        QLineEdit* state = nullptr;
        QAction* stateIcon = nullptr;
        QLabel* picture = nullptr;  // none for rows a scan never fills
    };

    void RemoveStateIcon(RowWidgets& widgets);
    void ShowIdentity(RowWidgets& widgets, bool visible);

    [[nodiscard]] RowWidgets& Row(int row);

    std::array<RowWidgets, kModuleRowCount> modules_{};
    RowWidgets unit_{};
};

}  // namespace quorfw
