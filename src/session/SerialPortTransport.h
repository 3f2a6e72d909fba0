// The programs' line: the serial port (19200 baud, 8 data bits, no parity,
// one stop bit, no flow control), on the event loop's time.
#pragma once

#include <memory>

#include "session/Transport.h"

class QSerialPort;

namespace Session
{

// The event loop's time: waits block in it until their condition holds or
// their deadline passes; timers are QTimers.
class EventLoopClock final : public LinkClock
{
  public:
    Time Now() const override;
    void WaitFor(const std::function<bool()>& done, std::optional<Time> deadline) override;
    std::unique_ptr<LinkTimer> MakeTimer(TimerKind kind, std::function<void()> timeout) override;
};

class SerialPortTransport final : public Transport
{
  public:
    SerialPortTransport();
    ~SerialPortTransport() override;

    void SetEvents(Events events) override;
    LinkClock& Clock() override { return Loop; }
    int Open(const QString& device, QString* errorString) override;
    void Close() override;
    bool IsOpen() const override;
    int Handle() const override;
    void Write(std::string_view bytes) override;
    qint64 Available() const override;
    QByteArray Peek(qint64 count) const override;
    qint64 Read(char* into, qint64 count) override;
    void DropInput() override;

    QSerialPort& Port() { return *SerialPort; }

  private:
    EventLoopClock Loop;
    Events Notify;
    std::unique_ptr<QSerialPort> SerialPort;
};

} // namespace Session
