// The demo: the installed program tried without hardware. `mvq40-setup
// --demo` keeps its INI file and projects in a folder of its own,
// demo/ in the user's data folder (made at the first demo), and starts the
// simulated programmer unit zqt52-sim, installed beside the program (in
// lib/mvq40-setup/ next to its bin/), on a pseudo-terminal that the demo's
// COM1 stands for. The unit's device starts each demo with the demo's
// settings (lib/mvq40-setup/demo/device.DHX) and keeps what the program
// writes in device/memory.DHX until the next one; --keep starts it with
// that instead. Every other option goes to the unit, so that a demo can
// show a failed verify (--change-word=9) or a pulled cable (the unit's
// process ended, or --hangup-after=N). The unit ends with the program,
// also when the program is killed.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

enum class DemoStartStatus {
    Started,
    // The simulated unit or the demo's device file is not installed.
    NotInstalled,
    // The demo's folder or its INI file cannot be made.
    NoFolder,
    // Another demo of this user runs.
    Running,
    // The unit did not start (a wrong option, for example).
    UnitFailed,
};

struct DemoStartOutcome {
    DemoStartStatus Status = DemoStartStatus::Started;
    // For the user, when not Started: what went wrong, and why.
    QString Reason;
    QString Details;
};

class Demo
{
  public:
    // `options`: what follows --demo on the command line.
    explicit Demo(QStringList options);
    // Ends the unit, which then writes its device's memory.
    ~Demo();
    Demo(const Demo&) = delete;
    Demo& operator=(const Demo&) = delete;

    // Makes the folder when it is missing, its INI file when that is
    // missing, and starts the unit. `executable`: this program's file.
    DemoStartOutcome Start(const QString& executable, const QString& userDataFolder);

    // The demo's program folder (ending with "/") and INI file.
    QString Directory() const { return Folder; }
    QString IniPath() const { return Folder + QStringLiteral("mvq40-setup.INI"); }
    // What the unit stands on, for the terminal the demo was started from.
    QString Summary() const;

  private:
    struct Unit;
    QStringList Options;
    bool Keep = false;
    QString Folder;
    QString StartFile;
    std::unique_ptr<Unit> Running;
};

// Where the unit and the device's file are, from the program's folder (ending
// with "/"): the installed layout (bin/ beside lib/ and share/), else the
// build tree's.
QString DemoUnitPath(const QString& programDirectory);
QString DemoDevicePath(const QString& programDirectory);
