#include "SimulatedLine.h"

#include <QCoreApplication>

#include <algorithm>

#include "core/wire/LinkFormat.h"

namespace Zqt52
{

class SimulatedTimer final : public Session::LinkTimer
{
  public:
    SimulatedTimer(SimulatedClock& clock, Session::LinkClock::TimerKind kind, std::function<void()> timeout)
        : Clock(clock)
    {
        State.Kind = kind;
        State.Timeout = std::move(timeout);
        Clock.Timers.push_back(&State);
    }
    ~SimulatedTimer() override { std::erase(Clock.Timers, &State); }
    void Start() override
    {
        State.Active = true;
        State.Due = Clock.Now() + std::chrono::milliseconds(State.Kind.IntervalMs);
    }
    void Stop() override { State.Active = false; }
    bool IsActive() const override { return State.Active; }

  private:
    SimulatedClock& Clock;
    SimulatedClock::TimerState State;
};

SimulatedClock::SimulatedClock() : Current(std::chrono::steady_clock::now()) {}

SimulatedClock::~SimulatedClock() = default;

std::unique_ptr<Session::LinkTimer> SimulatedClock::MakeTimer(TimerKind kind, std::function<void()> timeout)
{
    return std::make_unique<SimulatedTimer>(*this, kind, std::move(timeout));
}

void SimulatedClock::At(Time due, std::function<void()> what)
{
    Events.push_back({std::max(due, Current), Order++, std::move(what)});
}

std::optional<Session::LinkClock::Time> SimulatedClock::Next() const
{
    std::optional<Time> next;
    for (const Event& event : Events)
        if (!next || event.Due < *next)
            next = event.Due;
    for (const TimerState* timer : Timers)
        if (timer->Active && (!next || timer->Due < *next))
            next = timer->Due;
    return next;
}

// One happening due now: the event due first (the earliest made among
// those due together), or else the timer due first.
void SimulatedClock::RunDue()
{
    auto event = Events.end();
    for (auto it = Events.begin(); it != Events.end(); ++it)
        if (it->Due <= Current &&
            (event == Events.end() || std::tie(it->Due, it->Order) < std::tie(event->Due, event->Order)))
            event = it;
    if (event != Events.end()) {
        std::function<void()> what = std::move(event->What);
        Events.erase(event);
        what();
        return;
    }
    TimerState* first = nullptr;
    for (TimerState* timer : Timers)
        if (timer->Active && timer->Due <= Current && (!first || timer->Due < first->Due))
            first = timer;
    if (!first)
        return;
    if (first->Kind.SingleShot)
        first->Active = false;
    else
        first->Due += std::chrono::milliseconds(first->Kind.IntervalMs);
    first->Timeout();
}

void SimulatedClock::WaitFor(const std::function<bool()>& done, std::optional<Time> deadline)
{
    for (;;) {
        // What the rest of the program has queued (a window's updates).
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (done())
            return;
        if (deadline && Current >= *deadline)
            return;
        const std::optional<Time> next = Next();
        if (!next) {
            // Nothing can happen any more before the deadline.
            if (deadline)
                Current = *deadline;
            else
                return;
            continue;
        }
        if (deadline && *next > *deadline) {
            Current = *deadline;
            continue;
        }
        Current = std::max(Current, *next);
        RunDue();
    }
}

SimulatedLine::SimulatedLine(Options options) : Engine(std::move(options)) {}

Session::PortOpenOutcome SimulatedLine::Open(const QString& device)
{
    Session::PortOpenOutcome outcome;
    if (device != QLatin1String(DeviceName)) {
        outcome.Code = Wire::OpenNotFound;
        outcome.Reason = QStringLiteral("No such file or directory");
        return outcome;
    }
    Opened = true;
    outcome.Status = Session::PortOpenStatus::Opened;
    return outcome;
}

void SimulatedLine::Close()
{
    Opened = false;
    Queue.clear();
    Backlog.clear();
}

void SimulatedLine::Write(std::string_view bytes)
{
    if (!Opened)
        return;
    const SimulatedClock::Time now = Time.Now();
    std::vector<Output> out;
    if (!Gone)
        Engine.Receive(bytes, now, out);
    // The line takes the bytes at 19200 baud when the unit keeps to the
    // wire time; otherwise at once.
    const SimulatedClock::Time drained = Engine.Settings().Pace ? now + CharacterTime * int(bytes.size()) : now;
    Time.At(drained, [this] {
        if (Opened && Notify.drained)
            Notify.drained();
    });
    for (Output& output : out) {
        if (output.HangUp)
            Time.At(output.Due, [this] { HangUp(); });
        else
            Time.At(output.Due, [this, bytes = std::move(output.Bytes)] { Arrive(bytes); });
    }
}

QByteArray SimulatedLine::Peek(qint64 count) const
{
    return QByteArray::fromStdString(Queue.substr(0, size_t(std::max<qint64>(count, 0))));
}

qint64 SimulatedLine::Read(char* into, qint64 count)
{
    const size_t n = std::min(Queue.size(), size_t(std::max<qint64>(count, 0)));
    std::copy_n(Queue.data(), n, into);
    Queue.erase(0, n);
    // The port reads on from the line once there is room.
    if (!Backlog.empty())
        Time.At(Time.Now(), [this] { Fill(); });
    return qint64(n);
}

void SimulatedLine::DropInput()
{
    Queue.clear();
    Backlog.clear();
}

void SimulatedLine::Inject(const std::string& bytes)
{
    Time.At(Time.Now(), [this, bytes] { Arrive(bytes); });
}

void SimulatedLine::HangUp()
{
    Gone = true;
    if (Opened && Notify.gone)
        Notify.gone(QStringLiteral("the unit hung up"));
}

void SimulatedLine::Arrive(const std::string& bytes)
{
    if (!Opened)
        return;
    Backlog += bytes;
    Fill();
}

void SimulatedLine::Fill()
{
    const size_t room = size_t(Wire::QueueSize) - std::min(Queue.size(), size_t(Wire::QueueSize));
    const size_t n = std::min(room, Backlog.size());
    if (n == 0)
        return;
    Queue += Backlog.substr(0, n);
    Backlog.erase(0, n);
    if (Notify.arrived)
        Notify.arrived();
}

} // namespace Zqt52
