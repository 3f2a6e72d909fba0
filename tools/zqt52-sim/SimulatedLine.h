// The programmer unit as the serial link's line inside the same process:
// no pseudo-terminal, no thread, and a clock of its own, so that the link's
// waits and timers take no real time. Time moves only while the link
// waits, straight on to the next thing that happens (a byte of the unit
// due, a timer running out, the wait's deadline). For the tests of the
// protocol; the programs use the serial port.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "Zqt52Unit.h"
#include "session/Transport.h"

namespace Zqt52
{

class SimulatedClock final : public Session::LinkClock
{
  public:
    SimulatedClock();
    ~SimulatedClock() override;
    Time Now() const override { return Current; }
    void WaitFor(const std::function<bool()>& done, std::optional<Time> deadline) override;
    std::unique_ptr<Session::LinkTimer> MakeTimer(TimerKind kind, std::function<void()> timeout) override;
    // Runs `what` at `due`, in the wait that reaches it.
    void At(Time due, std::function<void()> what);

    struct TimerState {
        TimerKind Kind;
        std::function<void()> Timeout;
        bool Active = false;
        Time Due{};
    };

  private:
    friend class SimulatedTimer;
    struct Event {
        Time Due;
        uint64_t Order;
        std::function<void()> What;
    };
    // The next happening, if any: an event, or else a timer, due first.
    std::optional<Time> Next() const;
    void RunDue();

    Time Current;
    uint64_t Order = 0;
    std::vector<Event> Events;
    std::vector<TimerState*> Timers;
};

class SimulatedLine final : public Session::Transport
{
  public:
    // The device name the unit answers on; any other is not found.
    static constexpr const char* DeviceName = "/dev/zqt52-simulated";

    explicit SimulatedLine(Options options = {});

    void SetEvents(Events events) override { Notify = std::move(events); }
    Session::LinkClock& Clock() override { return Time; }
    Session::PortOpenOutcome Open(const QString& device) override;
    void Close() override;
    bool IsOpen() const override { return Opened; }
    int Handle() const override { return Opened ? 3 : -1; }
    void Write(std::string_view bytes) override;
    qint64 Available() const override { return qint64(Queue.size()); }
    QByteArray Peek(qint64 count) const override;
    qint64 Read(char* into, qint64 count) override;
    void DropInput() override;

    // Bytes the unit sends now, as if it had made them.
    void Inject(const std::string& bytes);
    // The far end of the line goes away now.
    void HangUp();

    Unit Engine;
    SimulatedClock Time;

  private:
    void Arrive(const std::string& bytes);
    // Moves what the line brought into the receive queue, up to its size.
    void Fill();

    Events Notify;
    bool Opened = false;
    bool Gone = false;
    std::string Queue;   // the receive queue, at most Wire::QueueSize bytes
    std::string Backlog; // brought by the line, not yet taken into the queue
};

} // namespace Zqt52
