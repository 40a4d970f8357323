#pragma once

#include <QStatusBar>
#include <QString>

class QLabel;

namespace quorfw {

// The main window's status bar: pane 0 the current step's text, pane 1 the step counter,
// pane 2 the estimate of an operation or the time it has left (shown only while it has one).
class CDlgStatusBar : public QStatusBar {
    Q_OBJECT
public:
    // Object name "59393"; the panes are QLabels named "pane0" and "pane1".
    explicit CDlgStatusBar(QWidget* parent = nullptr);

    void SetPaneText(int pane, const QString& text);
    [[nodiscard]] QString PaneText(int pane) const;

    // Pane 1: text 2149 with the steps done and the steps in total.
    void SetStepCounter(int done, int total);
    // Both panes empty.
    void ClearPanes();
    // Pane 2; an empty text hides it.
    void SetEstimateText(const QString& text);
    [[nodiscard]] QString EstimateText() const;

    // A fly-by text (the tool tip of the toolbar button under the mouse) shows in pane 0 over
    // its own text until an empty one takes it away; pane 0 keeps its text meanwhile.
    void ShowFlyBy(const QString& text);

private:
    void ShowPane0();

    QLabel* panes_[2];
    QLabel* estimate_ = nullptr;
    QString pane0Text_;
    QString flyBy_;
};

}  // namespace quorfw
