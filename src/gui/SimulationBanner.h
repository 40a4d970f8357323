#pragma once

#include <QLabel>

namespace quorfw {

class MainModel;

// The strip under the toolbar that says the window runs on the simulated installation, so
// that neither the technician nor a screenshot can take it for a real site.
class SimulationBanner final : public QLabel {
    Q_OBJECT
public:
    // Object name "simulationBanner"; hidden until Follow finds the simulation chosen.
    explicit SimulationBanner(QWidget* parent = nullptr);

    // Shown, and the window's caption marked, while the model's chosen converter is the
    // simulated one; hidden with the plain caption otherwise.
    void Follow(const MainModel& model, QWidget& window);
};

}  // namespace quorfw
