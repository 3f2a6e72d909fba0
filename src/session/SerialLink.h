// The serial link to the programmer unit: the port, the state of the
// exchange, the waits, and the port's notifications. Qt Core and the port
// layer only; the port's own header stays in SerialLink.cpp.
#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "core/wire/LinkFormat.h"

class QSerialPort;
class QTimer;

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
    SerialLink();
    ~SerialLink() override;

    // Opens and sets up `device` (19200 baud, 8 data bits, no parity, one
    // stop bit, no flow control). 0 when it is open; otherwise why not: a
    // Wire::OpenCode, or the port layer's own error number (positive), with
    // the port layer's words in *errorString. An open port stays as it is.
    int Open(const QString& device, QString* errorString = nullptr);
    void Close();
    bool IsOpen() const { return PortOpen; }

    // Every line sent and received, and the port's opens and closes, go to
    // `trace` (none: nullptr). Not owned.
    void SetTrace(Trace* trace) { LineTrace = trace; }
    Trace* CurrentTrace() const { return LineTrace; }

    // Frames `text` and sends it; starts the exchange (TimerTransmit).
    void SendCommand(std::string_view text);
    // The port's notifications for device `device`.
    void CommNotify(int device, unsigned events);
    // Takes what the receive queue holds; the last complete line is the
    // reply (ReplyLine, ReplyReady).
    void ReceiveReply();
    void TimerReceiveTimer();
    void TimerTransmitTimer();
    // New bytes in the receive queue; QueueFullTimer, when it stayed full.
    void PortReadyRead();
    void QueueFullTimer();

    // The waits: each blocks in the event loop (no spinning) until its
    // condition holds.
    static void Pause(int ms);
    void AwaitReply(int ms);
    void AwaitExchange();
    // Lets pending events run once.
    static void ProcessMessages();

    // ---- the state of the link ------------------------------------------------
    // The device identifier (file descriptor) of the open port; -1 when
    // none is open.
    int PortHandle = -1;
    bool PortOpen = false;
    bool ReceiveBusy = false;     // a ReceiveReply is running
    bool ReplyReady = false;      // a reply came since the last command
    bool ExchangePending = false; // a command is out, its exchange not over
    QString ReplyLine;            // last complete line, without its CR
    // The line ExchangeBlock accepted last, as it was checked: lines that
    // arrive afterwards change ReplyLine, never this.
    QString AcceptedLine;
    std::array<char, Wire::QueueSize + 1> ReceiveBuffer{};
    // 200 ms from the start of a transmission to its end.
    std::unique_ptr<QTimer> TimerTransmit;
    // 200 ms from the end of a transmission to the reply.
    std::unique_ptr<QTimer> TimerReceive;
    // Runs while the receive queue is full of text without a carriage
    // return; then drops it, so that what is kept stays bounded and a flood
    // of bytes is taken at a bounded rate.
    std::unique_ptr<QTimer> QueueFull;
    // The port; opened for each Read or Write. Last member, so that it goes
    // first.
    std::unique_ptr<QSerialPort> Port;

  private:
    Trace* LineTrace = nullptr;
};

} // namespace Session
