// The serial link to the programmer unit: the state of the exchange on a
// line (Transport), its waits and timers, and the line's notifications. Qt
// Core only; the serial port's own header stays in SerialPortTransport.cpp.
#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "core/wire/LinkFormat.h"
#include "session/Transport.h"

class QSerialPort;

// The notifications of the port, as the driver's event word has them.
enum : unsigned {
    EvRxFlag = 0x0002,  // a carriage return has arrived
    EvTxEmpty = 0x0004, // the output queue has run empty
};

// The three uses of the block loop.
enum class BlockPass {
    Reading,   // "r" requests, 100 ms reply wait
    Writing,   // "w" requests with the image's words, 100 ms
    Verifying, // "r" requests, 200 ms
};

namespace Session
{

using ::BlockPass;
class Trace;

class SerialLink : public QObject
{
    Q_OBJECT

  public:
    // On the serial port.
    SerialLink();
    // On `line` (a test's simulated unit); null: the serial port.
    explicit SerialLink(std::unique_ptr<Transport> line);
    ~SerialLink() override;

    // Opens and sets up `device` (19200 baud, 8 data bits, no parity, one
    // stop bit, no flow control). An open port stays as it is (Opened).
    PortOpenOutcome Open(const QString& device);
    void Close();
    bool IsOpen() const { return PortOpen; }
    // The device identifier (file descriptor) of the open port; -1 when
    // none is open.
    int Handle() const { return PortHandle; }

    // Every line sent and received, and the port's opens and closes, go to
    // `trace` (none: nullptr). Not owned.
    void SetTrace(Trace* trace) { LineTrace = trace; }
    Trace* CurrentTrace() const { return LineTrace; }

    // Frames `text` and sends it; starts the exchange (the transmit timer).
    void SendCommand(std::string_view text);
    // The port's notifications for device `device`.
    void CommNotify(int device, unsigned events);
    // Takes what the receive queue holds; the last complete line is the
    // reply (Reply, HasReply).
    void ReceiveReply();
    void TimerReceiveTimer();
    void TimerTransmitTimer();

    // ---- the exchange ----------------------------------------------------------
    // A reply came since the last command (or since ForgetReply).
    bool HasReply() const { return ReplyReady; }
    void ForgetReply() { ReplyReady = false; }
    // The last complete line received, without its CR.
    const QString& Reply() const { return ReplyLine; }
    // A command is out and its exchange not over.
    bool ExchangeOpen() const { return ExchangePending; }
    // Keeps the reply as the accepted one: lines that arrive afterwards
    // change Reply, never Accepted; RestoreAccepted makes it the reply
    // again.
    void AcceptReply() { AcceptedLine = ReplyLine; }
    const QString& Accepted() const { return AcceptedLine; }
    void RestoreAccepted() { ReplyLine = AcceptedLine; }

    // The exchange timers: 200 ms from the start of a transmission to its
    // end (transmit), and from its end to the reply (receive).
    LinkTimer& TransmitTimer() { return *TimerTransmit; }
    LinkTimer& ReceiveTimer() { return *TimerReceive; }

    // The waits: each blocks (in the event loop, or on the line's own
    // clock) until its condition holds.
    void Pause(int ms);
    // A pause to a moment of the link's clock (at once when it is past).
    void PauseUntil(LinkClock::Time deadline);
    void AwaitReply(int ms);
    void AwaitExchange();
    LinkClock& Clock() { return Line->Clock(); }
    // Lets pending events run once.
    static void ProcessMessages();

    // The serial port under the link; nullptr on another line.
    QSerialPort* SerialPort() const;

  private:
    void PortReadyRead();
    void QueueFullTimer();

    bool PortOpen = false;
    int PortHandle = -1;
    bool ReceiveBusy = false;     // a ReceiveReply is running
    bool ReplyReady = false;      // a reply came since the last command
    bool ExchangePending = false; // a command is out, its exchange not over
    QString ReplyLine;
    QString AcceptedLine;
    std::array<char, Wire::QueueSize + 1> ReceiveBuffer{};
    Trace* LineTrace = nullptr;
    // The line; the destructor silences it, then ends the timers its
    // clock runs, then the line.
    std::unique_ptr<Transport> Line;
    std::unique_ptr<LinkTimer> TimerTransmit;
    std::unique_ptr<LinkTimer> TimerReceive;
    // Runs while the receive queue is full of text without a carriage
    // return; then drops it, so that what is kept stays bounded and a flood
    // of bytes is taken at a bounded rate.
    std::unique_ptr<LinkTimer> QueueFull;
};

} // namespace Session
