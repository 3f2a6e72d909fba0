// The window's key preview: Enter steps through the settings, the arrow
// keys move between drop-down lists.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include "ui_MVQ40a.h"
#include "window/MVQ40a.h"

namespace
{

constexpr char16_t EnterChar = 13;

// The combo box a focused widget belongs to: the box itself, or the entry
// field of an editable box.
QComboBox* ComboOf(QWidget* widget)
{
    if (auto* box = qobject_cast<QComboBox*>(widget))
        return box;
    if (qobject_cast<QLineEdit*>(widget))
        if (auto* box = qobject_cast<QComboBox*>(widget->parentWidget()))
            if (box->lineEdit() == widget)
                return box;
    return nullptr;
}

// A drop-down list in list style: its text can only be picked from the list.
bool IsListStyle(QWidget* widget)
{
    const QComboBox* box = ComboOf(widget);
    return box && !box->isEditable();
}

// A combo box in the editable one-line style (the description in EntryMode).
bool IsEntryStyle(QWidget* widget)
{
    const QComboBox* box = ComboOf(widget);
    return box && box->isEditable();
}

// Whether Tab could move the focus to the widget: a tab stop of this window
// that is shown and enabled, as is every container up to the window. A
// control on a page that is not shown is hidden with its page. A widget
// whose focus goes to a proxy (the entry field of an editable combo box)
// is represented by the proxy.
bool CanTakeFocus(const QWidget* window, const QWidget* widget)
{
    return widget && widget != window && widget->window() == window &&
           (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !widget->focusProxy() &&
           widget->isVisibleTo(window) && widget->isEnabledTo(window) && window->isEnabled();
}

// Walks the window's tab order from the focused control (or from the window
// when nothing has the focus), wrapping around, and focuses the first control
// that can take the focus and is accepted. After one full cycle without such
// a control the focus stays where it is. Returns the focused control, or
// nullptr when it stayed.
template <typename Accept> QWidget* FocusStep(QWidget* window, bool forward, Accept accept)
{
    QWidget* start = window->focusWidget();
    if (!start || start->window() != window)
        start = window;
    // The chain is a cycle through every widget of the window; the bound
    // only guards against a chain broken while it is walked.
    const qsizetype bound = window->findChildren<QWidget*>().size() + 2;
    QWidget* at = start;
    for (qsizetype i = 0; i < bound; ++i) {
        at = forward ? at->nextInFocusChain() : at->previousInFocusChain();
        if (!at)
            break;
        if (CanTakeFocus(window, at) && accept(at)) {
            // A move by key shows the focus frame, as Tab does.
            window->setAttribute(Qt::WA_KeyboardFocusChange);
            if (at != start)
                at->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return at;
        }
        if (at == start)
            break;
    }
    return nullptr;
}

// Keys that scroll an editable combo box's text through its list entries:
// Up and Down, and in this toolkit Page Up and Page Down alike.
bool ScrollsEntries(int key)
{
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
}

// The character a key press types, as the window's key-press handler sees
// it: Enter (main or keypad, alone or with Shift) types a carriage return.
QChar TypedChar(const QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return QChar();
        return QChar(EnterChar);
    }
    const QString text = event->text();
    return text.isEmpty() ? QChar() : text.front();
}

} // namespace

bool TMVQ40Setup::FormKeyPress(QChar key, bool shift)
{
    // On the Data and History pages Enter is an ordinary key.
    QWidget* page = ui->NotebookMain->currentWidget();
    if (key != QChar(EnterChar) || page == ui->Data || (ui->History && page == ui->History))
        return false;
    // Enter moves on to the next setting: buttons and the port list are
    // stepped over.
    FocusStep(this, !shift, [this](QWidget* widget) {
        return (qobject_cast<QComboBox*>(widget) || qobject_cast<QCheckBox*>(widget)) && widget != ui->CmbBoxPort;
    });
    return true;
}

bool TMVQ40Setup::FormKeyDown(int key, Qt::KeyboardModifiers)
{
    QWidget* focused = focusWidget();
    if (ScrollsEntries(key) && IsEntryStyle(focused))
        return true; // the typed text would be replaced by the list entries
    if ((key == Qt::Key_Left || key == Qt::Key_Right) && IsListStyle(focused)) {
        FocusStep(this, key == Qt::Key_Right, [](QWidget*) { return true; });
        return true; // like Tab and Shift+Tab, without changing the selection
    }
    return false;
}

bool TMVQ40Setup::FormKeyUp(int key, Qt::KeyboardModifiers)
{
    QWidget* focused = focusWidget();
    return (ScrollsEntries(key) && IsEntryStyle(focused)) ||
           ((key == Qt::Key_Left || key == Qt::Key_Right) && IsListStyle(focused));
}

bool TMVQ40Setup::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return QWidget::eventFilter(watched, event);
    // A key goes to the focus widget of the window (the window itself when
    // nothing has the focus) and, while ignored, on to each parent in turn;
    // only that first copy is previewed. Keys of other windows (message
    // boxes, an open drop-down list) are left alone, and so are shortcut
    // overrides, so that Alt+letter accelerators keep working.
    QWidget* focused = focusWidget();
    if (!focused || focused->window() != this)
        focused = this;
    if (watched != focused)
        return QWidget::eventFilter(watched, event);

    auto* keyEvent = static_cast<QKeyEvent*>(event);
    const int key = keyEvent->key();
    const Qt::KeyboardModifiers shift = keyEvent->modifiers();
    if (type == QEvent::KeyRelease)
        return FormKeyUp(key, shift);
    if (FormKeyDown(key, shift))
        return true;
    const QChar typed = TypedChar(keyEvent);
    return !typed.isNull() && FormKeyPress(typed, shift & Qt::ShiftModifier);
}
