// On Windows a window is destroyed only by the thread that made it, so no
// other program can take the window away from under the widget.
#include "window/WindowGone.h"

WindowGoneWatch::WindowGoneWatch(QWidget* window, std::function<void()> gone) : Window(window), Gone(std::move(gone)) {}

WindowGoneWatch::~WindowGoneWatch() = default;

bool WindowGoneWatch::nativeEventFilter(const QByteArray&, void*, qintptr*)
{
    return false;
}
