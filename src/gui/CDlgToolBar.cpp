/*
 * Builds the main window's toolbar from the kToolbarCommands table, one text-under-icon button per
 * command. AddCommandButton gives each action a label broken to fit, an optional shortcut named in
 * its tool tip, and a status tip. It installs this object as the button's event filter and relays
 * a trigger as CommandTriggered with the command id. Action and button objects carry the command's
 * control name, which CommandAction uses to find them again. The filter and KeepTabStop together
 * keep exactly one enabled button as the Tab stop and move focus among enabled buttons with the
 * arrow, Home and End keys. minimumSizeHint asks for the room of every button, so none is pushed
 * behind the overflow arrow.
 */
#include "gui/CDlgToolBar.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLayout>
#include <QStyle>
#include <QToolButton>

#include "gui/ControlIds.h"
#include "gui/GuiText.h"
#include "model/ToolbarCommands.h"
#include "model/ToolbarLabel.h"

namespace quorfw {

namespace {

// A label line wider than this many icon widths is broken onto two lines where it can be.
constexpr double kWidestLineInIcons = 2.5;
// Icon edge in pixels. It also scales the label width limit: 2.5 × 32 gives 80 pixels per label
// line.
constexpr int kToolbarIconPx = 32;

}  // namespace

CDlgToolBar::CDlgToolBar(QWidget* parent) : CToolBar24(parent)
{
    setObjectName(ControlName(controlid::window::kToolBar));
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(kToolbarIconPx, kToolbarIconPx));
    // The icon size is set before this loop, so every label is measured against the 32-pixel
    // width. The returned actions are not kept; CommandAction finds them again by name.
    for (const ToolbarCommand& entry : kToolbarCommands) {
        (void)AddCommandButton(entry.command, UiText(entry.textId), UiText(entry.toolTipId));
    }
    InitGuiImages();
    // The strip is loaded only after all buttons exist. The result is kept for ImagesLoaded, which
    // the window checks.
    imagesLoaded_ = SetImages(QStringLiteral(":/images/toolbar.bmp"));
    // AddCommandButton leaves every button at NoFocus, so this first call makes the first enabled
    // button the Tab stop.
    KeepTabStop();
}

QAction* CDlgToolBar::AddCommandButton(std::uint32_t command, const QString& text, const QString& toolTip)
{
    QAction* action = addAction(text);
    action->setObjectName(ControlName(command));
    // Copied so the line-measuring lambda can use it. ToolbarButtonLabel measures candidate lines
    // in pixels with this font and breaks any line wider than the limit where it can.
    const QFontMetrics metrics = fontMetrics();
    const std::string label = ToolbarButtonLabel(
        text.toStdString(),
        [&metrics](std::string_view line) {
            return metrics.horizontalAdvance(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
        },
        static_cast<int>(kWidestLineInIcons * iconSize().width()));
    action->setIconText(QString::fromStdString(label));
    // An empty shortcut text gives an empty key sequence: then there is no shortcut and the tool
    // tip stays plain. Otherwise a tool tip T with key K becomes "T (K)", with K in the platform's
    // native key text.
    const QKeySequence keys(QString::fromUtf8(ToolbarShortcutOf(command).data(),
                                              static_cast<qsizetype>(ToolbarShortcutOf(command).size())));
    // F1 is bound once, by the window as its help key; here it is only named.
    if (command != kCommandHelp) {
        action->setShortcut(keys);
    }
    action->setToolTip(
        keys.isEmpty() ? toolTip : QStringLiteral("%1 (%2)").arg(toolTip, keys.toString(QKeySequence::NativeText)));
    // The same text as the fly-by text in the status bar while the mouse rests on the button.
    action->setStatusTip(toolTip);
    // The button is null when no button backs the action; then it gets no name and no filter.
    // NoFocus keeps a new button out of the Tab order until KeepTabStop picks it.
    if (auto* button = qobject_cast<QToolButton*>(widgetForAction(action))) {
        button->setObjectName(ControlName(command));
        button->setFocusPolicy(Qt::NoFocus);
        button->installEventFilter(this);
    }
    // The command is captured by value, so each action emits its own id.
    connect(action, &QAction::triggered, this, [this, command] { emit CommandTriggered(command); });
    return action;
}

// Linear search by the control name given in AddCommandButton; the first match wins.
QAction* CDlgToolBar::CommandAction(std::uint32_t command) const
{
    for (QAction* action : actions()) {
        if (action->objectName() == ControlName(command))
            return action;
    }
    return nullptr;
}

void CDlgToolBar::UpdateCommandUi(const std::function<bool(std::uint32_t command)>& isEnabled)
{
    // A hidden toolbar, or an empty callable, leaves the enabled states as they were. showEvent in
    // the window refreshes them once the toolbar is visible.
    if (!isVisible() || !isEnabled)
        return;
    for (const ToolbarCommand& entry : kToolbarCommands) {
        if (QAction* action = CommandAction(entry.command))
            action->setEnabled(isEnabled(entry.command));
    }
    // Enabling may have disabled the current Tab stop, so a stop is picked again.
    KeepTabStop();
}

QSize CDlgToolBar::minimumSizeHint() const
{
    // Every button at its size, with the room the toolbar keeps for its overflow arrow (it
    // shows the arrow when the buttons leave less than that).
    const QMargins margins = contentsMargins() + layout()->contentsMargins();
    const int spacing = style()->pixelMetric(QStyle::PM_ToolBarItemSpacing, nullptr, this);
    // Start with both margins, the overflow arrow's extent and the item margin on both sides, then
    // add each button's preferred width plus one item spacing. The height comes from the base
    // class.
    int width = margins.left() + margins.right() +
                style()->pixelMetric(QStyle::PM_ToolBarExtensionExtent, nullptr, this) +
                2 * style()->pixelMetric(QStyle::PM_ToolBarItemMargin, nullptr, this);
    for (const QToolButton* button : Buttons())
        width += button->sizeHint().width() + spacing;
    return {width, CToolBar24::minimumSizeHint().height()};
}

QList<QToolButton*> CDlgToolBar::Buttons() const
{
    QList<QToolButton*> buttons;
    for (QAction* action : actions()) {
        if (auto* button = qobject_cast<QToolButton*>(widgetForAction(action)))
            buttons.push_back(button);
    }
    return buttons;
}

// Three choices in order: the preferred button if it is enabled, otherwise the first enabled
// button that already has TabFocus, otherwise the first enabled button. The last loop gives
// TabFocus to that button alone; with no enabled button, every button gets NoFocus.
void CDlgToolBar::KeepTabStop(QToolButton* preferred)
{
    const QList<QToolButton*> buttons = Buttons();
    QToolButton* stop = preferred != nullptr && preferred->isEnabled() ? preferred : nullptr;
    for (QToolButton* button : buttons) {
        if (stop == nullptr && button->focusPolicy() == Qt::TabFocus && button->isEnabled())
            stop = button;
    }
    for (QToolButton* button : buttons) {
        if (stop == nullptr && button->isEnabled())
            stop = button;
    }
    for (QToolButton* button : buttons)
        button->setFocusPolicy(button == stop ? Qt::TabFocus : Qt::NoFocus);
}

// Only enabled, visible buttons take part; with none, the focus stays where it is.
void CDlgToolBar::MoveFocus(QToolButton* button, int step)
{
    QList<QToolButton*> enabled;
    for (QToolButton* candidate : Buttons()) {
        if (candidate->isEnabled() && candidate->isVisible())
            enabled.push_back(candidate);
    }
    if (enabled.isEmpty())
        return;
    // A button not in the list (index -1) counts as the first. Moves wrap: with 5 buttons,
    // stepping −1 from index 0 gives (0 − 1 + 5) % 5 = 4, the last one, and stepping +1 from 4
    // gives 0.
    qsizetype index = enabled.indexOf(button);
    if (step == 0) {
        index = 0;
    } else if (step > enabled.size()) {
        index = enabled.size() - 1;
    } else {
        index = ((index < 0 ? 0 : index) + step + enabled.size()) % enabled.size();
    }
    QToolButton* next = enabled[index];
    // The Tab stop moves to the target before it takes the focus, so Tab leaves and returns to
    // this same button.
    KeepTabStop(next);
    next->setFocus(Qt::TabFocusReason);
}

bool CDlgToolBar::eventFilter(QObject* watched, QEvent* event)
{
    // Events of anything but a tool button go straight to the base class.
    auto* button = qobject_cast<QToolButton*>(watched);
    if (button == nullptr)
        return CToolBar24::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        KeepTabStop(button);
    } else if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Any modifier other than the keypad flag passes the key on. Keypad arrows still move,
        // while Shift or Ctrl combinations are left to the base class.
        if (key->modifiers() & ~Qt::KeypadModifier)
            return CToolBar24::eventFilter(watched, event);
        switch (key->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            MoveFocus(button, -1);
            return true;
        case Qt::Key_Right:
        case Qt::Key_Down:
            MoveFocus(button, 1);
            return true;
        case Qt::Key_Home:
            MoveFocus(button, 0);
            return true;
        case Qt::Key_End:
            // The step is always larger than the number of enabled buttons, since buttons never
            // outnumber actions, so MoveFocus goes to the last one.
            MoveFocus(button, static_cast<int>(actions().size()) + 1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Pressed here, not passed on to the window's default button.
            button->click();
            // Returning true consumes the key so the window never sees it.
            return true;
        default:
            break;
        }
    }
    return CToolBar24::eventFilter(watched, event);
}

}  // namespace quorfw
