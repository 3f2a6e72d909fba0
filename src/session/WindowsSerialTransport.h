// The serial port on Windows, on the Win32 calls themselves, in
// overlapped I/O: a read is always posted, of the bytes the driver holds
// or, when it holds none, of one byte, which completes as soon as it
// arrives; a write is posted with the bytes it carries and, once the
// driver has taken them and its output queue is empty, reported as
// drained. Each operation signals an event of its own, which a thread of
// the transport's own waits for, so a reply is handed on as soon as the
// driver has it rather than at the next look at the port. No comm-event
// waits (WaitCommEvent), which Wine's serial driver never completes.
#pragma once

#include <QByteArray>
#include <QTimer>

#include <thread>

#include <windows.h>

#include "session/SerialPortTransport.h"
#include "session/Transport.h"

namespace Session
{

// The event loop's time, its pauses woken by timers of at most 10 ms:
// Windows runs the event loop's timers of more than 20 ms on the
// system's tick, so a pause on one such timer ends up to a tick late.
class ShortWakeClock final : public LinkClock
{
  public:
    ShortWakeClock();
    Time Now() const override { return Loop.Now(); }
    void WaitFor(const std::function<bool()>& done, std::optional<Time> deadline) override;
    std::unique_ptr<LinkTimer> MakeTimer(TimerKind kind, std::function<void()> timeout) override
    {
        return Loop.MakeTimer(kind, std::move(timeout));
    }

  private:
    EventLoopClock Loop;
    QTimer Wake;
};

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
    // One overlapped operation: its OVERLAPPED, the event it signals and
    // the bytes it reads into or writes from.
    struct Operation {
        OVERLAPPED Overlapped{};
        QByteArray Bytes;
        bool Pending = false;
    };

    // Posts the next read; true when bytes came at once.
    bool PostRead();
    // Takes the result of a completed operation (`count`: its bytes);
    // false while it runs, or when it failed (told as the port gone).
    bool Take(Operation& operation, DWORD& count);
    // Takes the result of the completed read; true when it brought bytes.
    bool FinishRead();
    // Takes the completed read and posts the next; true when bytes came.
    bool ReadDone();
    void PostWrite();
    // Take the completed write, and see whether all is out; true when
    // the bytes written are out.
    bool WriteDone();
    bool CheckDrained();
    // Wakes the event loop for Signalled.
    void Ring();

  public:
    // Takes what the waiter found signalled (from the bell window).
    void Signalled();

  private:
    void Fail(DWORD error);
    // Cancels what is posted and waits until the driver has let go of it.
    void CancelPending();

    ShortWakeClock Loop;
    Events Notify;
    HANDLE Port = INVALID_HANDLE_VALUE;
    DCB Restored{};
    COMMTIMEOUTS RestoredTimeouts{};
    QByteArray Received;
    Operation Reading;
    Operation Writing;
    QByteArray Outgoing;   // bytes not yet posted
    bool Draining = false; // written bytes not yet reported out
    // A thread of the transport's own waits on the two operations' events
    // and, when one is signalled, has the event loop take it (Signalled)
    // and waits until it has (Handled); Stop ends it. It wakes the loop
    // with a message to a window of its own (Bell): the loop dispatches
    // the thread's window messages at once, also in the loops the link runs while
    // it handles a reply, where events posted to the loop wait for the
    // outer loop (so would the next reply).
    void Wait();
    void StopWaiter();
    std::thread Waiter;
    HANDLE Stop = nullptr;
    HANDLE Handled = nullptr;
    HWND Bell = nullptr;
    bool Unannounced = false; // bytes taken outside Signalled, not yet told
    // Looks again at an output queue that still held bytes when the last
    // write completed.
    QTimer DrainCheck;
};

} // namespace Session
