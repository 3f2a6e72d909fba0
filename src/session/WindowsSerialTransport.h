// The serial port on Windows, on the Win32 calls themselves: the port is
// opened without overlapped I/O, its reads return at once with what has
// arrived, and a precise timer of the event loop looks at the port every
// millisecond (ClearCommError): bytes waiting are read and reported, an
// output queue that has run empty is reported as drained, a port that
// fails is gone. This runs the same on Windows and under Wine, whose
// serial driver never completes the comm-event waits QSerialPort posts.
#pragma once

#include <QByteArray>
#include <QTimer>

#include <windows.h>

#include "session/SerialPortTransport.h"
#include "session/Transport.h"

namespace Session
{

class WindowsSerialTransport final : public Transport
{
  public:
    WindowsSerialTransport();
    ~WindowsSerialTransport() override;

    void SetEvents(Events events) override;
    LinkClock& Clock() override { return Loop; }
    PortOpenOutcome Open(const QString& device) override;
    void Close() override;
    bool IsOpen() const override;
    int Handle() const override;
    void Write(std::string_view bytes) override;
    qint64 Available() const override;
    QByteArray Peek(qint64 count) const override;
    qint64 Read(char* into, qint64 count) override;
    void DropInput() override;

  private:
    void Poll();
    void Fail(DWORD error);

    EventLoopClock Loop;
    Events Notify;
    HANDLE Port = INVALID_HANDLE_VALUE;
    DCB Restored{};
    COMMTIMEOUTS RestoredTimeouts{};
    QByteArray Received;
    bool Draining = false; // written bytes not yet reported out
    QTimer Watch;
};

} // namespace Session
