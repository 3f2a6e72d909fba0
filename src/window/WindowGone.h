// The main window's X window destroyed by another program (XDestroyWindow,
// as a window tool's "close" does): the widget lives on without anything on
// the screen, so the destruction is taken as a close request.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>

#include <functional>

class WindowGoneWatch final : public QAbstractNativeEventFilter
{
  public:
    // Watches the native window of `window` from here on (an application's
    // event filter); `gone` runs on the event loop once it is destroyed.
    WindowGoneWatch(QWidget* window, std::function<void()> gone);
    ~WindowGoneWatch() override;
    WindowGoneWatch(const WindowGoneWatch&) = delete;
    WindowGoneWatch& operator=(const WindowGoneWatch&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  private:
    QPointer<QWidget> Window;
    std::function<void()> Gone;
};
