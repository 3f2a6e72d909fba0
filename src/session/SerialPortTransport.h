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

// Asks the driver of the open serial device `fd` to hand on received bytes
// at once rather than after its latency timer (the serial flag that
// `setserial low_latency` sets). Many devices have no such setting (a
// pseudo-terminal, some adapters) or refuse it to this user; that leaves
// the port as it is and is no error.
enum class LowLatency {
    NotAsked,    // no device open
    Set,         // the driver took the flag
    AlreadySet,  // the flag was set before
    Unsupported, // the driver has no such setting or refused it
};
LowLatency RequestLowLatency(int fd);

class SerialPortTransport final : public Transport
{
  public:
    SerialPortTransport();
    ~SerialPortTransport() override;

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

    QSerialPort& Port() { return *SerialPort; }
    // What the driver made of the low-latency request of the last open.
    LowLatency LowLatencyOutcome() const { return LastLowLatency; }

  private:
    EventLoopClock Loop;
    Events Notify;
    std::unique_ptr<QSerialPort> SerialPort;
    LowLatency LastLowLatency = LowLatency::NotAsked;
};

} // namespace Session
