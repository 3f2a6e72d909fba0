// A simulated programmer unit for the session without any window: on a real
// pseudo-terminal (SimulatedUnit), or as the line of a serial link inside
// the test's process, on the line's own clock (InProcessUnit).
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "SimulatedLine.h"
#include "Simulator.h"
#include "session/DeviceSession.h"
#include "session/Messages.h"
#include "session/SerialLink.h"

// What a session shows through its callbacks, in order: the status line's
// target texts, the blocks accepted, the versions identified and the
// failures told (their box texts).
struct Seen {
    QStringList Targets;
    QList<QPair<BlockPass, int>> Blocks;
    QList<int> Versions;
    QStringList Failures;
    Session::Callbacks Callbacks()
    {
        Session::Callbacks c;
        c.target = [this](const QString& text) { Targets << text; };
        c.block = [this](BlockPass pass, int address) { Blocks.append({pass, address}); };
        c.identified = [this](uint16_t version) { Versions << int(version); };
        c.failed = [this](Session::Failure, const QString& message, const Session::ConnectResult&) {
            Failures << message;
        };
        return c;
    }
    // What the status line's action shows after the connect: the last of
    // the texts that go there too.
    QString Action() const
    {
        for (qsizetype i = Targets.size() - 1; i >= 0; --i)
            if (Targets[i] == Session::Status::OpeningPort || Targets[i] == Session::Status::PressTargetButton)
                return Targets[i];
        return {};
    }
};

class SimulatedUnit
{
  public:
    explicit SimulatedUnit(Zqt52::Options options = {}) : Sim(std::move(options))
    {
        std::string error;
        if (!Sim.Open(&error))
            qFatal("simulator: %s", error.c_str());
        Sim.Start();
    }
    ~SimulatedUnit() { Sim.Stop(); }
    QString Device() const { return QString::fromStdString(Sim.DevicePath()); }
    static QStringList Lines(const std::vector<std::string>& lines)
    {
        QStringList list;
        for (const std::string& line : lines)
            list << QString::fromStdString(line);
        return list;
    }
    QStringList Requests() const { return Lines(Sim.Requests()); }
    QStringList Replies() const { return Lines(Sim.Replies()); }

    Zqt52::Simulator Sim;
};

// The unit as the line of `Link`: the protocol runs without a
// pseudo-terminal, and the link's waits and timers take no real time.
class InProcessUnit
{
  public:
    explicit InProcessUnit(Zqt52::Options options = {})
        : Owned(std::make_unique<Zqt52::SimulatedLine>(std::move(options))), Line(*Owned), Link(std::move(Owned))
    {
    }
    static QString Device() { return QString::fromLatin1(Zqt52::SimulatedLine::DeviceName); }
    QStringList Requests() const { return SimulatedUnit::Lines(Line.Engine.Requests); }
    QStringList Replies() const { return SimulatedUnit::Lines(Line.Engine.Replies); }

  private:
    std::unique_ptr<Zqt52::SimulatedLine> Owned;

  public:
    Zqt52::SimulatedLine& Line;
    Session::SerialLink Link;
};
