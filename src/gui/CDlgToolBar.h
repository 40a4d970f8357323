#pragma once

#include <cstdint>
#include <functional>

#include <QString>

#include "gui/CToolBar24.h"

class QAction;
class QToolButton;

namespace quorfw {

// The main window's toolbar: the commands in their order, with texts, tool tips and the
// images of the toolbar strip (which may hold more images than buttons). The window decides
// which command is enabled; the toolbar asks it whenever the window re-evaluates its rules.
//
// Keyboard: each command has its key (ToolbarCommands.h), named in its tool tip. The toolbar
// is one stop in the window's Tab order; the arrow keys, Home and End move between its
// enabled buttons, Enter and Space press the one with the focus. It never hides a button
// behind an overflow arrow: it asks for the width of all of them, and a label too wide for
// one line is broken onto two.
class CDlgToolBar : public CToolBar24 {
    Q_OBJECT
public:
    // Object name "59392"; each action and its button carry the command id as object name.
    explicit CDlgToolBar(QWidget* parent = nullptr);

    // False when the strip could not be loaded; the window does not start without its toolbar.
    [[nodiscard]] bool ImagesLoaded() const { return imagesLoaded_; }

    // Null for a command that is not on the toolbar.
    [[nodiscard]] QAction* CommandAction(std::uint32_t command) const;

    // Sets each button's enabled state from isEnabled(command), only while the toolbar is shown.
    void UpdateCommandUi(const std::function<bool(std::uint32_t command)>& isEnabled);

    // Appends a button for command with its text and tool tip, its key from the toolbar keys.
    QAction* AddCommandButton(std::uint32_t command, const QString& text, const QString& toolTip);

    // All buttons in one row: the window is never narrower than that.
    [[nodiscard]] QSize minimumSizeHint() const override;

signals:
    void CommandTriggered(std::uint32_t command);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[nodiscard]] QList<QToolButton*> Buttons() const;
    // Moves the focus from button by step among the enabled buttons (0: to the first, a
    // step past either end: to the last).
    void MoveFocus(QToolButton* button, int step);
    // Exactly one enabled button takes the Tab key: the one focused last, while enabled.
    void KeepTabStop(QToolButton* preferred = nullptr);

    bool imagesLoaded_ = false;
};

}  // namespace quorfw
