#include "gui/SimulationBanner.h"

#include "base/UiStringIds.h"
#include "gui/GuiText.h"
#include "model/SimulationNotice.h"

namespace quorfw {

SimulationBanner::SimulationBanner(QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("simulationBanner"));
    setText(UiText(kTextSimulationBanner));
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setMargin(4);
    // Amber with dark text: read as a warning in any desktop theme, and not only by its colour.
    setStyleSheet(QStringLiteral("QLabel { background: #ffd54f; color: #3e2723; font-weight: bold; }"));
    hide();
}

void SimulationBanner::Follow(const MainModel& model, QWidget& window)
{
    const bool simulated = RunsOnSimulation(model);
    setVisible(simulated);
    window.setWindowTitle(QString::fromStdString(WindowCaption(simulated)));
}

}  // namespace quorfw
