// A window whose port COM3 is the line of a simulated programmer unit on a
// real pseudo-terminal, driven through the real QSerialPort.
#pragma once

#include "support/TestWindow.h"

#include <QSerialPort>

#include <csignal>

#include "DhxFile.h"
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

class LinkBench
{
  public:
    // Files put into the program folder before the window opens (saved
    // projects, by name and content); the start-up's own message boxes are
    // not kept.
    explicit LinkBench(Zqt52::Options options = {}, const QList<QPair<QString, QByteArray>>& files = {})
        : Unit(std::move(options))
    {
        // As the program does: a trace whose reader went away is a write
        // error, not the end of the process.
        std::signal(SIGPIPE, SIG_IGN);
        std::string error;
        if (!Unit.Open(&error))
            qFatal("simulator: %s", error.c_str());
        Unit.Start();
        for (const auto& [name, content] : files)
            TestFolder::WriteFile(Folder.Dir() + name, content);
        Folder.WriteIni(PortsIni(Device()));
        Window = Folder.Open();
        Folder.Dialogs->Boxes.clear();
    }
    ~LinkBench()
    {
        if (Window)
            WindowProbe::ClosePort(*Window);
        Window.reset();
        Unit.Stop();
    }
    QByteArray Device() const { return QByteArray::fromStdString(Unit.DevicePath()); }
    TMVQ40Setup& W() { return *Window; }
    QStringList Requests() const
    {
        QStringList lines;
        for (const std::string& line : Unit.Requests())
            lines << QString::fromStdString(line);
        return lines;
    }

    TestFolder Folder;
    Zqt52::Simulator Unit;
    std::unique_ptr<TMVQ40Setup> Window;
};
