// Test support: mvq40-cli run as a process, and the zqt52-sim command on a
// pseudo-terminal of its own.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

struct CliRun {
    int Status = -1;
    QByteArray Out;
    QByteArray Err;
};

// A folder of its own for each test: files, the INI file, and the user
// data folder, so that no file of the user's is read.
class CliFolder
{
  public:
    QString Path(const QString& name) const { return Temp.path() + QLatin1Char('/') + name; }
    QString Write(const QString& name, const QByteArray& content) const
    {
        QFile file(Path(name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(Path(name)));
        file.write(content);
        return Path(name);
    }
    QByteArray Read(const QString& name) const
    {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Runs mvq40-cli with the arguments; extra environment entries as
    // "NAME=value".
    CliRun Run(const QStringList& arguments, const QStringList& environment = {}, int timeoutMs = 30000) const
    {
        return RunProgram(QStringLiteral(MVQ40_CLI), arguments, environment, timeoutMs);
    }
    // The same for another program, such as a shell that hands mvq40-cli a
    // file name's raw bytes, which QProcess arguments cannot carry.
    CliRun RunProgram(const QString& program, const QStringList& arguments, const QStringList& environment = {},
                      int timeoutMs = 30000) const
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), Temp.path() + QStringLiteral("/data"));
        // As a login session has it, so that Qt's platform code has nothing
        // to say on standard error.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Runtime.path());
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        for (const QString& entry : environment)
            env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(Temp.path());
        process.start(program, arguments);
        CliRun run;
        if (!process.waitForStarted() || !process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        run.Status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        run.Out = process.readAllStandardOutput();
        run.Err = process.readAllStandardError();
        return run;
    }

    QTemporaryDir Temp;
    QTemporaryDir Runtime; // made with mode 0700
};

// The simulated unit as a command: its device path, and its memory
// dumped to a file when it is stopped.
class SimProcess
{
  public:
    explicit SimProcess(const QStringList& arguments)
    {
        Process.start(QStringLiteral(ZQT52_SIM), arguments);
        if (Process.waitForStarted() && Process.waitForReadyRead(5000))
            Device = QString::fromUtf8(Process.readLine().trimmed());
    }
    ~SimProcess() { Stop(); }
    // SIGTERM: the unit writes its dump and ends.
    void Stop()
    {
        if (Process.state() == QProcess::NotRunning)
            return;
        Process.terminate();
        if (!Process.waitForFinished(5000)) {
            Process.kill();
            Process.waitForFinished();
        }
    }
    QProcess Process;
    QString Device;
};
