// A simulated programmer unit on a real pseudo-terminal, for the session
// without any window.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "Simulator.h"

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
