// The message boxes of the program (window/MessageBoxDialogs.h):
// modal, one OK button (a question: Yes and Cancel), the details on
// request.
#include <QAbstractButton>
#include <QEvent>
#include <QIcon>
#include <QMessageBox>
#include <QScreen>
#include <QTextEdit>

#include <algorithm>

#include "window/MessageBoxDialogs.h"

namespace
{

// Keeps a box on its screen when it grows: the details open to the right
// and below, and a box with long lines (paths) would run off the edge.
class StayOnScreen : public QObject
{
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<QWidget*>(watched);
        if (box && box->isVisible() && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
            if (QScreen* screen = box->screen()) {
                const QRect room = screen->availableGeometry();
                const QRect frame = box->frameGeometry();
                QPoint at = frame.topLeft();
                at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - frame.width())));
                at.setY(std::max(room.top(), std::min(at.y(), room.bottom() + 1 - frame.height())));
                if (at != frame.topLeft())
                    box->move(at);
            }
        }
        return false;
    }
};

// The button clicked; none when the box was closed otherwise.
QMessageBox::StandardButton ShowBox(QWidget* owner, QMessageBox::Icon icon, const QString& text, const QString& details,
                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok)
{
    // Before the window exists, the box bears the window's design caption.
    const QString title = owner ? owner->windowTitle() : QStringLiteral("MVQ40 Setup");
    QMessageBox box(icon, title, text, buttons, owner);
    // A question's Enter and Escape both take the answer that does nothing.
    if (buttons.testFlag(QMessageBox::Cancel)) {
        box.setDefaultButton(QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
    }
    if (!details.isEmpty()) {
        box.setDetailedText(details);
        // One line a finding: the details are as wide as their longest line
        // (within bounds), not wrapped to the width of the message.
        if (auto* field = box.findChild<QTextEdit*>()) {
            field->setLineWrapMode(QTextEdit::NoWrap);
            int widest = 0;
            for (const QString& line : details.split(QLatin1Char('\n')))
                widest = std::max(widest, field->fontMetrics().horizontalAdvance(line));
            field->setMinimumWidth(std::min(widest + 2 * field->frameWidth() + 24, 760));
            // And as tall as their lines, up to twenty of them.
            const int lines = std::clamp(int(details.count(QLatin1Char('\n'))) + 1, 6, 20);
            field->setFixedHeight(lines * field->fontMetrics().lineSpacing() + 2 * field->frameWidth() + 24);
        }
    }
    StayOnScreen onScreen;
    box.installEventFilter(&onScreen);
    // Buttons show text only.
    for (QAbstractButton* button : box.buttons())
        button->setIcon(QIcon());
    box.exec();
    // Give the keyboard back to the window: without a window manager
    // nothing else does, and its accelerators need it active.
    if (owner && owner->isVisible())
        owner->activateWindow();
    return box.clickedButton() ? box.standardButton(box.clickedButton()) : QMessageBox::NoButton;
}

} // namespace

void MessageBoxDialogs::ErrorBox(const QString& text, const QString& details)
{
    ShowBox(Owner, QMessageBox::Critical, text, details);
}

void MessageBoxDialogs::InfoBox(const QString& text, const QString& details)
{
    ShowBox(Owner, QMessageBox::Information, text, details);
}

bool MessageBoxDialogs::QuestionBox(const QString& text, const QString& details)
{
    return ShowBox(Owner, QMessageBox::Question, text, details, QMessageBox::Yes | QMessageBox::Cancel) ==
           QMessageBox::Yes;
}
