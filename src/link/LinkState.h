// State of this subsystem that the main window holds for the whole run.
#pragma once

#include <QSerialPort>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>
#include <memory>

#include "link/LinkFormat.h"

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

// The serial link to the programmer unit.
struct LinkState {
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
    // The device path of the last open attempt.
    QString PortDevice;
    // Runs while the receive queue is full of text without a carriage
    // return; then drops it, so that what is kept stays bounded and a flood
    // of bytes is taken at a bounded rate.
    std::unique_ptr<QTimer> QueueFull;
    // The port; created once by InitLink and opened for each Read or Write.
    // Last member, so that it goes first when the window is destroyed.
    std::unique_ptr<QSerialPort> Port;
};
