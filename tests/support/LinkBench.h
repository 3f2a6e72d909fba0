// A window whose port COM3 is the line of a simulated programmer unit: on a
// real pseudo-terminal, driven through the real QSerialPort, or (InProcess)
// the unit as the line of the window's link inside the process, on the
// line's own clock, so that a transfer takes no real time.
#pragma once

#include "support/TestWindow.h"

#include <QSerialPort>

#include <csignal>

#include "DhxFile.h"
#include "SimulatedLine.h"
#include "Simulator.h"
#include "core/model/ImageWords.h"
#include "core/wire/LinkFormat.h"

inline QByteArray PortsIni(const QByteArray& device)
{
    return "[Ports]\r\nCOM3=" + device + "\r\n[Setup]\r\nCommPort=COM3\r\n";
}

// Saved projects (by file name and image) as the files of the program
// folder.
inline QList<QPair<QString, QByteArray>> ProjectFiles(const QList<QPair<QString, ImageWords>>& projects)
{
    QList<QPair<QString, QByteArray>> files;
    for (const auto& [name, image] : projects)
        files.append({name, QByteArray::fromStdString(Zqt52::DhxText(image))});
    return files;
}

// Where the unit answers.
enum class UnitLine { Pty, InProcess };

class LinkBench
{
  public:
    // Files put into the program folder before the window opens (saved
    // projects, by name and content); the start-up's own message boxes are
    // not kept.
    explicit LinkBench(Zqt52::Options options = {}, const QList<QPair<QString, QByteArray>>& files = {},
                       UnitLine where = UnitLine::Pty)
        : Unit(options)
    {
        // As the program does: a trace whose reader went away is a write
        // error, not the end of the process.
        std::signal(SIGPIPE, SIG_IGN);
        Environment env = Folder.Env();
        if (where == UnitLine::Pty) {
            std::string error;
            if (!Unit.Open(&error))
                qFatal("simulator: %s", error.c_str());
            Unit.Start();
        } else {
            env.LinkLine = [this, options] {
                auto line = std::make_unique<Zqt52::SimulatedLine>(options);
                Line = line.get();
                return line;
            };
        }
        for (const auto& [name, content] : files)
            TestFolder::WriteFile(Folder.Dir() + name, content);
        Folder.WriteIni(PortsIni(Device(where)));
        Window = Folder.Open(env);
        Folder.Dialogs->Boxes.clear();
    }
    ~LinkBench()
    {
        if (Window)
            WindowProbe::ClosePort(*Window);
        Window.reset();
        Unit.Stop();
    }
    QByteArray Device(UnitLine where) const
    {
        return where == UnitLine::Pty ? QByteArray::fromStdString(Unit.DevicePath())
                                      : QByteArray(Zqt52::SimulatedLine::DeviceName);
    }
    QByteArray Device() const { return Device(Line ? UnitLine::InProcess : UnitLine::Pty); }
    TMVQ40Setup& W() { return *Window; }
    QStringList Requests() const
    {
        QStringList lines;
        for (const std::string& line : Line ? Line->Engine.Requests : Unit.Requests())
            lines << QString::fromStdString(line);
        return lines;
    }
    // The device memory of the unit, wherever it answers.
    ImageWords Memory() const { return Line ? Line->Engine.Memory : Unit.Memory(); }
    void SetMemory(const ImageWords& memory)
    {
        if (Line)
            Line->Engine.Memory = memory;
        else
            Unit.SetMemory(memory);
    }

    TestFolder Folder;
    // The unit on the pseudo-terminal (not started for InProcess).
    Zqt52::Simulator Unit;
    // The unit inside the process (InProcess), owned by the window's link.
    Zqt52::SimulatedLine* Line = nullptr;
    std::unique_ptr<TMVQ40Setup> Window;
};
