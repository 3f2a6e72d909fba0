// The end of the Windows session as a close request: Windows asks every
// program before it logs off or shuts down (WM_QUERYENDSESSION), which Qt
// hands on as the session manager's commitDataRequest; the window then
// closes as Exit does, a running Write waited for. A close of the window
// itself (WM_CLOSE) is the window's own close event.
#include "window/CloseSignals.h"

#include <QGuiApplication>
#include <QSessionManager>

#include <csignal>

namespace
{

bool Listening = false;
bool Pending = false;

} // namespace

CloseSignals::CloseSignals(QObject* parent) : QObject(parent)
{
    Listening = false;
    Pending = false;
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) {
            if (Listening)
                emit Received(SIGTERM);
            else
                Pending = true;
        });
    }
}

CloseSignals::~CloseSignals()
{
    Listening = false;
}

void CloseSignals::Listen()
{
    Listening = true;
    if (Pending) {
        Pending = false;
        emit Received(SIGTERM);
    }
}

void CloseSignals::Arrived() {}
