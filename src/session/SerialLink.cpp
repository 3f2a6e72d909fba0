#include "session/SerialLink.h"

#include <QCoreApplication>
#include <QFile>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <unistd.h>
#ifdef __linux__
#include <sys/timerfd.h>
#endif

#include "session/Trace.h"

namespace Session
{

namespace
{

using Clock = std::chrono::steady_clock;

// How long a receive queue full of text without a carriage return is left
// before it is dropped: the rate at which such a flood is taken.
constexpr int QueueFullMs = 20;
// The exchange timers' interval.
constexpr int ExchangeMs = 200;

// Wakes the event loop at a deadline. A QTimer counts whole milliseconds
// and the event loop rounds its sleep up to the next one, so that a 25 ms
// pause would end a third of a millisecond late on average, every pause of
// a transfer; a timer file descriptor set to the deadline itself wakes the
// loop within microseconds. Where there is none, the precise QTimer.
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

// Lets events run until done() holds or the deadline (if any) has passed.
// Each turn first handles what is pending, then blocks in the event loop
// until the next event or the deadline: a wait costs no processor time and
// sees a reply at once.
template <class Done> void WaitFor(const Done& done, std::optional<Clock::time_point> deadline)
{
    std::optional<DeadlineWake> wake;
    if (deadline)
        wake.emplace(*deadline);
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (done())
            return;
        if (deadline && Clock::now() >= *deadline)
            return;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

Clock::time_point After(int ms)
{
    return Clock::now() + std::chrono::milliseconds(ms);
}

// True unless the device refuses this user access (in which case a
// permission error means no rights, not another program holding it).
bool MayAccess(const QString& device)
{
    const QByteArray path = QFile::encodeName(device);
    if (euidaccess(path.constData(), R_OK | W_OK) == 0)
        return true;
    return errno != EACCES && errno != EPERM && errno != EROFS;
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

std::unique_ptr<QTimer> ExchangeTimer()
{
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(ExchangeMs);
    // The exchange timers bound the unit's answer time: a coarse timer may
    // run out up to 5 % early, so they keep to the millisecond.
    timer->setTimerType(Qt::PreciseTimer);
    return timer;
}

} // namespace

SerialLink::SerialLink()
    : TimerTransmit(ExchangeTimer()), TimerReceive(ExchangeTimer()), QueueFull(std::make_unique<QTimer>()),
      Port(std::make_unique<QSerialPort>())
{
    connect(TimerReceive.get(), &QTimer::timeout, this, &SerialLink::TimerReceiveTimer);
    connect(TimerTransmit.get(), &QTimer::timeout, this, &SerialLink::TimerTransmitTimer);
    QSerialPort* port = Port.get();
    // The receive queue holds what the driver's input queue holds; while it
    // is full the port reads no more from the line.
    port->setReadBufferSize(Wire::QueueSize);
    QueueFull->setSingleShot(true);
    QueueFull->setInterval(QueueFullMs);
    connect(QueueFull.get(), &QTimer::timeout, this, &SerialLink::QueueFullTimer);
    connect(port, &QSerialPort::readyRead, this, &SerialLink::PortReadyRead);
    connect(port, &QSerialPort::bytesWritten, this, [this, port] {
        if (port->bytesToWrite() == 0)
            CommNotify(int(port->handle()), EvTxEmpty);
    });
    // A device that went away (the far end hung up, the adapter was pulled)
    // reports errors without end: close it on the first.
    connect(port, &QSerialPort::errorOccurred, this, [this, port](QSerialPort::SerialPortError error) {
        if (error == QSerialPort::ReadError || error == QSerialPort::WriteError ||
            error == QSerialPort::ResourceError) {
            if (LineTrace && PortOpen)
                LineTrace->Note(QStringLiteral("port gone: ") + port->errorString());
            Close();
        }
    });
}

SerialLink::~SerialLink()
{
    // The port goes first, before the timers its signals reach.
    Port.reset();
}

int SerialLink::Open(const QString& device, QString* errorString)
{
    if (PortOpen)
        return 0;
    PortHandle = 0;
    QSerialPort& port = *Port;
    port.setPortName(device);
    int failure = 0;
    if (!port.open(QIODevice::ReadWrite)) {
        failure = OpenFailureCode(port.error(), device);
    } else if (!Configure(port)) {
        // Opened but not set up: release it at once rather than hold a
        // device that cannot be used.
        failure = int(port.error());
        port.close();
    }
    if (errorString)
        *errorString = failure == 0 ? QString() : port.errorString();
    if (failure == 0) {
        PortHandle = int(port.handle());
        PortOpen = true;
        if (LineTrace)
            LineTrace->Note(QStringLiteral("open ") + device);
    } else {
        PortHandle = -1;
        PortOpen = false;
        if (LineTrace)
            LineTrace->Note(
                QStringLiteral("open %1 failed: code %2, %3").arg(device).arg(failure).arg(port.errorString()));
    }
    return failure;
}

void SerialLink::PortReadyRead()
{
    QSerialPort& port = *Port;
    if (port.peek(Wire::QueueSize).contains(Wire::LineEnd))
        CommNotify(int(port.handle()), EvRxFlag);
    // Bytes that came in while the receive ran have had no readyRead of
    // their own.
    if (port.bytesAvailable() >= Wire::QueueSize && !QueueFull->isActive())
        QueueFull->start();
}

void SerialLink::QueueFullTimer()
{
    QSerialPort& port = *Port;
    if (!PortOpen || port.bytesAvailable() < Wire::QueueSize)
        return;
    if (port.peek(Wire::QueueSize).contains(Wire::LineEnd)) {
        // A carriage return that came while a receive was running.
        PortReadyRead();
        return;
    }
    // The queue holds nothing but the start of a line too long for it:
    // that is dropped, with all the line brought meanwhile. A full queue
    // stopped the port's reading; setting the bound again starts it.
    if (LineTrace)
        LineTrace->Note(QStringLiteral("receive queue full without a carriage return: dropped"));
    port.clear(QSerialPort::Input);
    port.setReadBufferSize(Wire::QueueSize);
}

void SerialLink::Close()
{
    QueueFull->stop();
    if (!PortOpen)
        return;
    // The flags first: closing may report an error, which closes again.
    PortHandle = -1;
    PortOpen = false;
    ReceiveBusy = false;
    if (Port->isOpen())
        Port->close();
    if (LineTrace)
        LineTrace->Note("port closed");
}

void SerialLink::SendCommand(std::string_view text)
{
    if (!PortOpen)
        return;
    ReplyReady = false;
    ExchangePending = true;
    TimerTransmit->stop();
    TimerTransmit->start();
    const std::string line = Wire::FrameLine(text);
    ProcessMessages();
    // The result is not examined: a line the driver does not take gets no
    // answer, and the timers end the exchange.
    if (PortOpen) {
        if (LineTrace)
            LineTrace->Sent(std::string_view(line).substr(0, line.size() - (line.ends_with(Wire::LineEnd) ? 1 : 0)));
        Port->write(line.data(), qint64(line.size()));
    }
}

void SerialLink::CommNotify(int device, unsigned events)
{
    if (!PortOpen || device != PortHandle)
        return;
    if (events & EvTxEmpty) {
        // From the end of the transmission the unit has 200 ms to answer.
        TimerTransmit->stop();
        TimerReceive->start();
    }
    if (events & EvRxFlag) {
        ProcessMessages();
        if (!ReceiveBusy) {
            ReceiveBusy = true;
            ReceiveReply();
            ReceiveBusy = false;
            ExchangePending = false;
        }
    }
}

void SerialLink::ReceiveReply()
{
    ReplyLine.clear();
    if (!PortOpen)
        return;
    const qint64 n = std::min<qint64>(Port->bytesAvailable(), Wire::QueueSize);
    if (n == 0)
        return;
    TimerReceive->stop();
    const qint64 got = Port->read(ReceiveBuffer.data(), n);
    if (got != n || n <= 1)
        return;
    ReceiveBuffer[size_t(n)] = 0;
    // The last complete line of this read is the reply; text behind the
    // last carriage return is dropped.
    const std::string_view bytes(ReceiveBuffer.data(), size_t(n));
    size_t pos = 0;
    for (;;) {
        std::string_view line;
        const bool found = Wire::NextLine(bytes, pos, line);
        if (found) {
            ReplyLine = QString::fromLatin1(line.data(), qsizetype(line.size()));
            if (LineTrace)
                LineTrace->Received(line);
        } else if (LineTrace && pos < bytes.size()) {
            LineTrace->Note("dropped without a carriage return: " + std::string(bytes.substr(pos)));
        }
        ProcessMessages();
        if (!found)
            break;
    }
    ReplyReady = true;
}

void SerialLink::TimerReceiveTimer()
{
    TimerReceive->stop();
    ReplyReady = false;
    ExchangePending = false;
}

void SerialLink::TimerTransmitTimer()
{
    TimerTransmit->stop();
    ReplyReady = false;
    ExchangePending = false;
}

void SerialLink::Pause(int ms)
{
    WaitFor([] { return false; }, After(ms));
}

void SerialLink::AwaitReply(int ms)
{
    WaitFor([this] { return ReplyReady; }, After(ms));
}

void SerialLink::AwaitExchange()
{
    // The two timers bound every exchange; with neither running nothing
    // could end it any more.
    WaitFor([this] { return !ExchangePending || (!TimerTransmit->isActive() && !TimerReceive->isActive()); },
            std::nullopt);
}

void SerialLink::ProcessMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace Session
