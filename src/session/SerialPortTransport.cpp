#include "session/SerialPortTransport.h"

#include <QCoreApplication>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <unistd.h>
#ifdef __linux__
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/timerfd.h>
#endif

#include "core/wire/LinkFormat.h"
#include "session/DeviceAccess.h"

namespace Session
{

namespace
{

using Clock = std::chrono::steady_clock;

// Wakes the event loop at a deadline. A QTimer counts whole milliseconds
// and the event loop rounds its sleep up to the next one, so that a 25 ms
// pause would end a third of a millisecond late on average, every pause of
// a transfer; a timer file descriptor set to the deadline itself wakes the
// loop as soon as the system wakes a sleeper (EventLoopClock::WaitFor
// waits out the rest). Where there is none, the precise QTimer.
class DeadlineWake
{
  public:
    explicit DeadlineWake(Clock::time_point deadline)
    {
#ifdef __linux__
        // steady_clock is CLOCK_MONOTONIC, so the deadline is absolute there.
        Fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        if (Fd >= 0) {
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
            itimerspec at{};
            at.it_value.tv_sec = time_t(ns / 1000000000);
            at.it_value.tv_nsec = long(ns % 1000000000);
            if (timerfd_settime(Fd, TFD_TIMER_ABSTIME, &at, nullptr) == 0) {
                Notifier.emplace(Fd, QSocketNotifier::Read);
                // Once it has woken the loop it has done its work.
                QObject::connect(&*Notifier, &QSocketNotifier::activated, [this] { Notifier->setEnabled(false); });
                return;
            }
            close(Fd);
            Fd = -1;
        }
#endif
        Timer.setSingleShot(true);
        Timer.setTimerType(Qt::PreciseTimer);
        Timer.start(std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()));
    }
    ~DeadlineWake()
    {
        Notifier.reset();
        if (Fd >= 0)
            close(Fd);
    }
    DeadlineWake(const DeadlineWake&) = delete;
    DeadlineWake& operator=(const DeadlineWake&) = delete;

  private:
    int Fd = -1;
    std::optional<QSocketNotifier> Notifier;
    QTimer Timer;
};

class QtTimer final : public LinkTimer
{
  public:
    QtTimer(LinkClock::TimerKind kind, std::function<void()> timeout)
    {
        Timer.setInterval(kind.IntervalMs);
        Timer.setSingleShot(kind.SingleShot);
        if (kind.Precise)
            Timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&Timer, &QTimer::timeout, std::move(timeout));
    }
    void Start() override { Timer.start(); }
    void Stop() override { Timer.stop(); }
    bool IsActive() const override { return Timer.isActive(); }

  private:
    QTimer Timer;
};

// True unless the device refuses this user access (in which case a
// permission error means no rights, not another program holding it).
bool MayAccess(const QString& device)
{
    return MayAccessDevice(device);
}

// The open failure as one of the driver's codes; failures that have none
// are shown with the port layer's own error number (a positive number, so
// that it cannot be taken for one of the driver's codes).
int OpenFailureCode(QSerialPort::SerialPortError error, const QString& device)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return Wire::OpenNotFound;
    case QSerialPort::PermissionError:
        return MayAccess(device) ? Wire::OpenInUse : Wire::OpenRefused;
    default:
        return int(error);
    }
}

bool Configure(QSerialPort& port)
{
    return port.setBaudRate(Wire::BaudRate) && port.setDataBits(QSerialPort::Data8) &&
           port.setParity(QSerialPort::NoParity) && port.setStopBits(QSerialPort::OneStop) &&
           port.setFlowControl(QSerialPort::NoFlowControl);
}

} // namespace

LowLatency RequestLowLatency(int fd)
{
#ifdef __linux__
    if (fd < 0)
        return LowLatency::NotAsked;
    serial_struct serial{};
    if (ioctl(fd, TIOCGSERIAL, &serial) != 0)
        return LowLatency::Unsupported;
    if (serial.flags & ASYNC_LOW_LATENCY)
        return LowLatency::AlreadySet;
    serial.flags |= ASYNC_LOW_LATENCY;
    return ioctl(fd, TIOCSSERIAL, &serial) == 0 ? LowLatency::Set : LowLatency::Unsupported;
#else
    return fd < 0 ? LowLatency::NotAsked : LowLatency::Unsupported;
#endif
}

LinkClock::Time EventLoopClock::Now() const
{
    return Clock::now();
}

// Each turn first handles what is pending, then blocks in the event loop
// until the next event or the deadline: a wait costs no processor time and
// sees a reply at once. The system wakes a sleeper a tenth of a
// millisecond late or more (measured here: 0.11 to 0.25 ms), every pause
// of a transfer; so the loop is woken that much before the deadline and
// the rest is waited for here, events still handled as they come.
void EventLoopClock::WaitFor(const std::function<bool()>& done, std::optional<Time> deadline)
{
    constexpr auto WakeEarly = std::chrono::microseconds(300);
    std::optional<DeadlineWake> wake;
    if (deadline)
        wake.emplace(*deadline - WakeEarly);
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (done())
            return;
        const Time now = Clock::now();
        if (deadline && now >= *deadline)
            return;
        if (!deadline || now < *deadline - WakeEarly)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

std::unique_ptr<LinkTimer> EventLoopClock::MakeTimer(TimerKind kind, std::function<void()> timeout)
{
    return std::make_unique<QtTimer>(kind, std::move(timeout));
}

SerialPortTransport::SerialPortTransport() : SerialPort(std::make_unique<QSerialPort>())
{
    QSerialPort* port = SerialPort.get();
    // The receive queue holds what the driver's input queue holds; while it
    // is full the port reads no more from the line.
    port->setReadBufferSize(Wire::QueueSize);
    QObject::connect(port, &QSerialPort::readyRead, [this] {
        if (Notify.arrived)
            Notify.arrived();
    });
    QObject::connect(port, &QSerialPort::bytesWritten, [this, port] {
        if (port->bytesToWrite() == 0 && Notify.drained)
            Notify.drained();
    });
    // A device that went away (the far end hung up, the adapter was pulled)
    // reports errors without end.
    QObject::connect(port, &QSerialPort::errorOccurred, [this, port](QSerialPort::SerialPortError error) {
        if ((error == QSerialPort::ReadError || error == QSerialPort::WriteError ||
             error == QSerialPort::ResourceError) &&
            Notify.gone)
            Notify.gone(port->errorString());
    });
}

SerialPortTransport::~SerialPortTransport() = default;

void SerialPortTransport::SetEvents(Events events)
{
    Notify = std::move(events);
}

PortOpenOutcome SerialPortTransport::Open(const QString& device)
{
    QSerialPort& port = *SerialPort;
    const PortLayerName name(device);
    port.setPortName(name.Name);
    PortOpenOutcome outcome;
    LastLowLatency = LowLatency::NotAsked;
    if (!port.open(QIODevice::ReadWrite)) {
        outcome.Code = OpenFailureCode(port.error(), device);
    } else if (!Configure(port)) {
        // Opened but not set up: release it at once rather than hold a
        // device that cannot be used.
        outcome.Code = int(port.error());
        port.close();
    } else {
        // Whatever the driver answers, the port is used as it is.
        LastLowLatency = RequestLowLatency(int(intptr_t(port.handle())));
        outcome.Status = PortOpenStatus::Opened;
        return outcome;
    }
    outcome.Reason = port.errorString();
    return outcome;
}

void SerialPortTransport::Close()
{
    if (SerialPort->isOpen())
        SerialPort->close();
}

bool SerialPortTransport::IsOpen() const
{
    return SerialPort->isOpen();
}

int SerialPortTransport::Handle() const
{
    return int(intptr_t(SerialPort->handle()));
}

void SerialPortTransport::Write(std::string_view bytes)
{
    SerialPort->write(bytes.data(), qint64(bytes.size()));
}

qint64 SerialPortTransport::Available() const
{
    return SerialPort->bytesAvailable();
}

QByteArray SerialPortTransport::Peek(qint64 count) const
{
    return SerialPort->peek(count);
}

qint64 SerialPortTransport::Read(char* into, qint64 count)
{
    return SerialPort->read(into, count);
}

void SerialPortTransport::DropInput()
{
    // A full queue stopped the port's reading; setting the bound again
    // starts it.
    SerialPort->clear(QSerialPort::Input);
    SerialPort->setReadBufferSize(Wire::QueueSize);
}

} // namespace Session
