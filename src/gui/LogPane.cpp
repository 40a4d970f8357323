/*
 * Builds the log pane as a checkable tool button over a read-only plain text eight lines tall; the
 * button and SetOpen keep each other in step, and AddEntry appends lines, scrolls to the end and
 * opens the pane on a failure.
 */
#include "gui/LogPane.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/UiStringIds.h"
#include "gui/GuiText.h"

namespace quorfw {

namespace {

constexpr int kShownLines = 8;

}  // namespace

LogPane::LogPane(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("logPane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    toggle_ = new QToolButton(this);
    toggle_->setObjectName(QStringLiteral("logPaneToggle"));
    toggle_->setText(UiText(kTextLogPaneTitle));
    toggle_->setCheckable(true);
    toggle_->setAutoRaise(true);
    toggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle_->setArrowType(Qt::RightArrow);
    layout->addWidget(toggle_, 0, Qt::AlignLeft);

    lines_ = new QPlainTextEdit(this);
    lines_->setObjectName(QStringLiteral("logPaneLines"));
    lines_->setReadOnly(true);
    lines_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Past kMaxLines, the oldest lines are dropped from the top.
    lines_->setMaximumBlockCount(kMaxLines);
    // Read-only text still takes the keyboard focus, so a selection can be copied with Ctrl+C.
    lines_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    const int lineHeight = lines_->fontMetrics().lineSpacing();
    // Room for kShownLines lines, both frame edges and 8 pixels: with a 16-pixel line spacing and
    // a 1-pixel frame, 16 * 8 + 2 + 8 = 138.
    lines_->setFixedHeight(lineHeight * kShownLines + 2 * lines_->frameWidth() + 8);
    lines_->setVisible(false);
    layout->addWidget(lines_);

    connect(toggle_, &QToolButton::toggled, this, &LogPane::SetOpen);
}

void LogPane::AddEntry(const std::vector<std::string>& lines, bool failed)
{
    for (const std::string& line : lines) {
        lines_->appendPlainText(QString::fromStdString(line));
    }
    // Newest last and in view; a selection the user is making stays as it is.
    lines_->verticalScrollBar()->setValue(lines_->verticalScrollBar()->maximum());
    if (failed) {
        SetOpen(true);
    }
}

bool LogPane::IsOpen() const
{
    // isHidden rather than isVisible, so an opened pane counts as open even before its window is
    // shown.
    return !lines_->isHidden();
}

void LogPane::SetOpen(bool open)
{
    // Called by the toggle too: its signal must not come back here.
    const QSignalBlocker blocker(toggle_);
    toggle_->setChecked(open);
    // The toggle is set before this return, so it follows even a call that changes nothing else.
    if (open == IsOpen()) {
        return;
    }
    toggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    lines_->setVisible(open);
    QWidget* top = window();
    // Only a shown top-level window in its normal state is resized; a maximized or full-screen one
    // keeps its size.
    if (top != this && top->isVisible() && !top->isMaximized() && !top->isFullScreen()) {
        // The lines' height plus the layout spacing, so closing takes back exactly what opening
        // added.
        const int height = lines_->height() + layout()->spacing();
        top->resize(top->width(), top->height() + (open ? height : -height));
    }
    if (open) {
        lines_->verticalScrollBar()->setValue(lines_->verticalScrollBar()->maximum());
    }
}

}  // namespace quorfw
