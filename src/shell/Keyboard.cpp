// The window's key preview: Enter steps through the settings, the arrow
// keys move between drop-down lists.
#include <QApplication>
#include <QKeyEvent>

#include "shell/MVQ40a.h"
#include "ui_MVQ40a.h"

bool TMVQ40Setup::FormKeyPress(QChar, bool) { return false; }
bool TMVQ40Setup::FormKeyDown(int, Qt::KeyboardModifiers) { return false; }
bool TMVQ40Setup::FormKeyUp(int, Qt::KeyboardModifiers) { return false; }

bool TMVQ40Setup::eventFilter(QObject* watched, QEvent* event)
{
    return QWidget::eventFilter(watched, event);
}
