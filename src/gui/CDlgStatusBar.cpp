/*
 * Runs the main window's status bar. It has two stretching panes and a third label that is hidden
 * while empty. Pane 0's own text is kept in pane0Text_, and any fly-by text is kept apart from it.
 * ShowPane0 decides which of the two the label displays. Setters for pane 0 and the fly-by text
 * both end in ShowPane0, so the label always follows the latest state of both strings.
 */
#include "gui/CDlgStatusBar.h"

#include <QLabel>

#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "gui/ControlIds.h"
#include "gui/GuiText.h"

namespace quorfw {

namespace {
// The panes share the width 500 : 200.
constexpr int kPaneStretch[2] = {5, 2};
}  // namespace

CDlgStatusBar::CDlgStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setObjectName(ControlName(controlid::window::kStatusBar));
    setSizeGripEnabled(false);
    // The stretch factors split any spare width 5 : 2. With 700 spare pixels, pane 0 gets 500 and
    // pane 1 gets 200, each at least 20 pixels wide.
    for (int i = 0; i < 2; ++i) {
        panes_[i] = new QLabel(this);
        panes_[i]->setObjectName(QStringLiteral("pane%1").arg(i));
        panes_[i]->setFrameShape(QFrame::StyledPanel);
        panes_[i]->setFrameShadow(QFrame::Sunken);
        panes_[i]->setMinimumWidth(20);
        addPermanentWidget(panes_[i], kPaneStretch[i]);
    }
    // Added without a stretch factor, so it takes only its text's width. It starts hidden and
    // appears only once SetEstimateText receives a non-empty text.
    estimate_ = new QLabel(this);
    estimate_->setObjectName(QStringLiteral("pane2"));
    estimate_->setFrameShape(QFrame::StyledPanel);
    estimate_->setFrameShadow(QFrame::Sunken);
    addPermanentWidget(estimate_);
    estimate_->hide();
}

void CDlgStatusBar::SetEstimateText(const QString& text)
{
    estimate_->setText(text);
    estimate_->setVisible(!text.isEmpty());
}

QString CDlgStatusBar::EstimateText() const
{
    return estimate_->text();
}

// Pane 0's text is stored and not written to the label directly, so a fly-by text showing there is
// not overwritten. Pane numbers other than 0 and 1 are ignored.
void CDlgStatusBar::SetPaneText(int pane, const QString& text)
{
    if (pane == 0) {
        pane0Text_ = text;
        ShowPane0();
    } else if (pane == 1) {
        panes_[1]->setText(text);
    }
}

// For pane 0 this returns the stored text, not the label's, which may be showing a fly-by text.
// Any other pane number gives an empty string.
QString CDlgStatusBar::PaneText(int pane) const
{
    if (pane == 0)
        return pane0Text_;
    return pane == 1 ? panes_[1]->text() : QString();
}

void CDlgStatusBar::ShowFlyBy(const QString& text)
{
    flyBy_ = text;
    ShowPane0();
}

void CDlgStatusBar::ShowPane0()
{
    // A non-empty fly-by text wins; once it is emptied, the stored pane 0 text shows again.
    panes_[0]->setText(flyBy_.isEmpty() ? pane0Text_ : flyBy_);
}

void CDlgStatusBar::SetStepCounter(int done, int total)
{
    SetPaneText(1, ToQString(FormatUiString(kTextStepCounter, done, total)));
}

void CDlgStatusBar::ClearPanes()
{
    // Only the stored texts are emptied; a fly-by text that is still set keeps showing in pane 0.
    SetPaneText(0, {});
    SetPaneText(1, {});
}

}  // namespace quorfw
