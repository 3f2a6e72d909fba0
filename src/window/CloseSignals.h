// SIGTERM, SIGHUP and SIGINT (a logout, the terminal closed, Ctrl+C) as a
// close request on the GUI thread: the handler writes the signal's number
// into a pipe, whose reading end a socket notifier watches.
#pragma once

#include <QObject>

class QSocketNotifier;

class CloseSignals final : public QObject
{
    Q_OBJECT

  public:
    // Takes the three signals over (but SIGHUP when whoever started the
    // program ignores it, as nohup does); one instance at a time. A signal that
    // comes before Listen() waits in the pipe, so that one arriving while
    // the window is still being built is neither lost nor fatal.
    explicit CloseSignals(QObject* parent = nullptr);
    // Gives them back to what handled them before.
    ~CloseSignals() override;
    CloseSignals(const CloseSignals&) = delete;
    CloseSignals& operator=(const CloseSignals&) = delete;

    // From here on each signal (and any that waited) is emitted as
    // Received on the event loop.
    void Listen();

  signals:
    void Received(int signal);

  private:
    void Arrived();
    QSocketNotifier* Notifier = nullptr;
};
