#include "window/WindowGone.h"

#include <QCoreApplication>
#include <QTimer>

#include <xcb/xproto.h>

WindowGoneWatch::WindowGoneWatch(QWidget* window, std::function<void()> gone) : Window(window), Gone(std::move(gone))
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowGoneWatch::~WindowGoneWatch()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

bool WindowGoneWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    // Qt selects the structure events of its windows, so the destruction
    // of the window reaches its own connection; Qt itself does nothing with
    // it. Only the window it was watched for counts (its boxes are windows
    // of their own).
    if (!Window || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY)
        return false;
    const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
    const WId id = Window->internalWinId();
    if (id == 0 || destroyed->window != id)
        return false;
    QTimer::singleShot(0, Window.data(), Gone);
    return false;
}
