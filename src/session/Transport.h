// What the serial link runs on: the bytes of the line (Transport) and the
// time its waits and timers take (LinkClock). The programs use the serial
// port and the event loop (SerialPortTransport); a test may give a link
// another line, such as a simulated unit in the same process with a clock
// of its own.
#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace Session
{

// What opening a port came to.
enum class PortOpenStatus {
    Opened, // open and set up
    Failed, // see Code and Reason; nothing is left open
};

struct PortOpenOutcome {
    PortOpenStatus Status = PortOpenStatus::Failed;
    // For Failed: a Wire::OpenCode, or the port layer's own (positive)
    // error number.
    int Code = 0;
    // For Failed: the port layer's words for it.
    QString Reason;
};

// A timer of the link: runs out `interval` after its start, calls its
// handler, and (unless single-shot) starts again.
class LinkTimer
{
  public:
    virtual ~LinkTimer() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
};

// The time of the link's waits and timers.
class LinkClock
{
  public:
    using Time = std::chrono::steady_clock::time_point;
    struct TimerKind {
        int IntervalMs = 0;
        bool SingleShot = false;
        bool Precise = false; // to the millisecond
    };
    virtual ~LinkClock() = default;
    virtual Time Now() const = 0;
    // Lets events run until done() holds or the deadline (if any) has
    // passed; without a deadline, also when nothing more can happen.
    virtual void WaitFor(const std::function<bool()>& done, std::optional<Time> deadline) = 0;
    virtual std::unique_ptr<LinkTimer> MakeTimer(TimerKind kind, std::function<void()> timeout) = 0;
};

// The line under the link.
class Transport
{
  public:
    struct Events {
        std::function<void()> arrived;                   // new bytes to read
        std::function<void()> drained;                   // all bytes written are out
        std::function<void(const QString& reason)> gone; // the device went away
    };
    virtual ~Transport() = default;
    virtual void SetEvents(Events events) = 0;
    virtual LinkClock& Clock() = 0;

    // Opens and sets up `device`.
    virtual PortOpenOutcome Open(const QString& device) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // The device identifier of the open line.
    virtual int Handle() const = 0;
    virtual void Write(std::string_view bytes) = 0;
    // What the receive queue holds (at most Wire::QueueSize bytes).
    virtual qint64 Available() const = 0;
    virtual QByteArray Peek(qint64 count) const = 0;
    virtual qint64 Read(char* into, qint64 count) = 0;
    // Drops everything received and not yet read, and reads on.
    virtual void DropInput() = 0;
};

} // namespace Session
