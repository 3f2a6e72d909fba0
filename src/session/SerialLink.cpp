#include "session/SerialLink.h"

#include <QCoreApplication>

#include <chrono>
#include <optional>
#include <string>

#include "session/PortTransport.h"
#include "session/SerialPortTransport.h"
#include "session/Trace.h"

namespace Session
{

namespace
{

// How long a receive queue full of text without a carriage return is left
// before it is dropped: the rate at which such a flood is taken.
constexpr int QueueFullMs = 20;
// The exchange timers' interval. They bound the unit's answer time: a
// coarse timer may run out up to 5 % early, so they keep to the
// millisecond.
constexpr LinkClock::TimerKind ExchangeTimer{200, false, true};

} // namespace

SerialLink::SerialLink() : SerialLink(nullptr) {}

SerialLink::SerialLink(std::unique_ptr<Transport> line) : Line(line ? std::move(line) : MakePortTransport())
{
    LinkClock& clock = Line->Clock();
    TimerTransmit = clock.MakeTimer(ExchangeTimer, [this] { TimerTransmitTimer(); });
    TimerReceive = clock.MakeTimer(ExchangeTimer, [this] { TimerReceiveTimer(); });
    QueueFull = clock.MakeTimer({QueueFullMs, true, false}, [this] { QueueFullTimer(); });
    Transport::Events events;
    events.arrived = [this] { PortReadyRead(); };
    events.drained = [this] { CommNotify(Line->Handle(), EvTxEmpty); };
    // A device that went away (the far end hung up, the adapter was pulled)
    // reports errors without end: close it on the first.
    events.gone = [this](const QString& reason) {
        if (LineTrace && PortOpen)
            LineTrace->Note(QStringLiteral("port gone: ") + reason);
        Close();
    };
    Line->SetEvents(std::move(events));
}

SerialLink::~SerialLink()
{
    // Nothing the line reports while it goes reaches the link any more;
    // the timers go before the line, whose clock runs them.
    Line->SetEvents({});
    QueueFull.reset();
    TimerReceive.reset();
    TimerTransmit.reset();
    Line.reset();
}

QSerialPort* SerialLink::SerialPort() const
{
    auto* serial = dynamic_cast<SerialPortTransport*>(Line.get());
    return serial ? &serial->Port() : nullptr;
}

PortOpenOutcome SerialLink::Open(const QString& device)
{
    if (PortOpen)
        return {PortOpenStatus::Opened, 0, {}};
    PortHandle = 0;
    const PortOpenOutcome opened = Line->Open(device);
    if (opened.Status == PortOpenStatus::Opened) {
        PortHandle = Line->Handle();
        PortOpen = true;
        if (LineTrace)
            LineTrace->Note(QStringLiteral("open ") + device);
    } else {
        PortHandle = -1;
        PortOpen = false;
        if (LineTrace)
            LineTrace->Note(
                QStringLiteral("open %1 failed: code %2, %3").arg(device).arg(opened.Code).arg(opened.Reason));
    }
    return opened;
}

void SerialLink::PortReadyRead()
{
    if (Line->Peek(Wire::QueueSize).contains(Wire::LineEnd))
        CommNotify(Line->Handle(), EvRxFlag);
    // Bytes that came in while the receive ran have had no readyRead of
    // their own.
    if (Line->Available() >= Wire::QueueSize && !QueueFull->IsActive())
        QueueFull->Start();
}

void SerialLink::QueueFullTimer()
{
    if (!PortOpen || Line->Available() < Wire::QueueSize)
        return;
    if (Line->Peek(Wire::QueueSize).contains(Wire::LineEnd)) {
        // A carriage return that came while a receive was running.
        PortReadyRead();
        return;
    }
    // The queue holds nothing but the start of a line too long for it:
    // that is dropped, with all the line brought meanwhile.
    if (LineTrace)
        LineTrace->Note(QStringLiteral("receive queue full without a carriage return: dropped"));
    Line->DropInput();
}

void SerialLink::Close()
{
    QueueFull->Stop();
    if (!PortOpen)
        return;
    // The flags first: closing may report an error, which closes again.
    PortHandle = -1;
    PortOpen = false;
    ReceiveBusy = false;
    Line->Close();
    if (LineTrace)
        LineTrace->Note("port closed");
}

void SerialLink::SendCommand(std::string_view text)
{
    if (!PortOpen)
        return;
    ReplyReady = false;
    ExchangePending = true;
    TimerTransmit->Stop();
    TimerTransmit->Start();
    const std::string line = Wire::FrameLine(text);
    ProcessMessages();
    // The result is not examined: a line the driver does not take gets no
    // answer, and the timers end the exchange.
    if (PortOpen) {
        if (LineTrace)
            LineTrace->Sent(std::string_view(line).substr(0, line.size() - (line.ends_with(Wire::LineEnd) ? 1 : 0)));
        Line->Write(line);
    }
}

void SerialLink::CommNotify(int device, unsigned events)
{
    if (!PortOpen || device != PortHandle)
        return;
    if (events & EvTxEmpty) {
        // From the end of the transmission the unit has 200 ms to answer.
        TimerTransmit->Stop();
        TimerReceive->Start();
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
    const qint64 n = std::min<qint64>(Line->Available(), Wire::QueueSize);
    if (n == 0)
        return;
    TimerReceive->Stop();
    const qint64 got = Line->Read(ReceiveBuffer.data(), n);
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
    TimerReceive->Stop();
    ReplyReady = false;
    ExchangePending = false;
}

void SerialLink::TimerTransmitTimer()
{
    TimerTransmit->Stop();
    ReplyReady = false;
    ExchangePending = false;
}

void SerialLink::Pause(int ms)
{
    PauseUntil(Line->Clock().Now() + std::chrono::milliseconds(ms));
}

void SerialLink::PauseUntil(LinkClock::Time deadline)
{
    Line->Clock().WaitFor([] { return false; }, deadline);
}

void SerialLink::AwaitReply(int ms)
{
    LinkClock& clock = Line->Clock();
    clock.WaitFor([this] { return ReplyReady; }, clock.Now() + std::chrono::milliseconds(ms));
}

void SerialLink::AwaitExchange()
{
    // The two timers bound every exchange; with neither running nothing
    // could end it any more.
    Line->Clock().WaitFor(
        [this] { return !ExchangePending || (!TimerTransmit->IsActive() && !TimerReceive->IsActive()); }, std::nullopt);
}

void SerialLink::ProcessMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace Session
