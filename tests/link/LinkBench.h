// A window whose port COM3 is the line of a simulated programmer unit on a
// real pseudo-terminal, driven through the real QSerialPort.
#pragma once

#include "support/TestWindow.h"

#include <QComboBox>

#include "Simulator.h"
#include "link/LinkFormat.h"
#include "shell/ProfileFile.h"

// The port list is filled at start-up by the parameter model; where that
// has not filled it, fill it the same way (COM1 to COM9, the INI file's
// CommPort selected) so that the link can be driven on its own.
inline void FillPortListIfEmpty(TMVQ40Setup& w)
{
    QComboBox* box = w.ui->CmbBoxPort;
    if (box->count() > 0)
        return;
    for (const std::string_view name : Wire::PortNames)
        box->addItem(QString::fromLatin1(name.data(), qsizetype(name.size())));
    const QString port = QString::fromStdString(w.Ini->GetString("Setup", "CommPort", "COM2"));
    box->setCurrentIndex(box->findText(port, Qt::MatchFixedString));
}

inline std::unique_ptr<TMVQ40Setup> OpenLinkWindow(const TestFolder& folder, const Environment& env)
{
    auto w = folder.Open(env);
    FillPortListIfEmpty(*w);
    return w;
}

inline std::unique_ptr<TMVQ40Setup> OpenLinkWindow(const TestFolder& folder)
{
    return OpenLinkWindow(folder, folder.Env());
}

inline QByteArray PortsIni(const QByteArray& device)
{
    return "[Ports]\r\nCOM3=" + device + "\r\n[Setup]\r\nCommPort=COM3\r\n";
}

class LinkBench
{
  public:
    explicit LinkBench(Zqt52::Options options = {}) : Unit(std::move(options))
    {
        std::string error;
        if (!Unit.Open(&error))
            qFatal("simulator: %s", error.c_str());
        Unit.Start();
        Folder.WriteIni(PortsIni(Device()));
        Window = OpenLinkWindow(Folder);
    }
    ~LinkBench()
    {
        if (Window)
            Window->ClosePort();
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
