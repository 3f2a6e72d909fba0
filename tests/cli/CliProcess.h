// Test support: mvq40-cli run as a process, and the zqt52-sim command on a
// pseudo-terminal of its own.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

struct CliRun {
    int Status = -1; // -2: ended by a signal
    int Signal = 0;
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
    // The same with `setUp` run in the child before mvq40-cli starts, to
    // give it other standard streams (a pipe without a reader, a full disk).
    CliRun RunWith(const QStringList& arguments, const std::function<void()>& setUp, int timeoutMs = 30000) const
    {
        QProcess process;
        Prepare(process, {});
        process.setChildProcessModifier(setUp);
        process.start(QStringLiteral(MVQ40_CLI), arguments);
        return Finished(process, timeoutMs);
    }
    // mvq40-cli started, not waited for; `setUp` as for RunWith.
    void Start(QProcess& process, const QStringList& arguments, const std::function<void()>& setUp = {}) const
    {
        Prepare(process, {});
        if (setUp)
            process.setChildProcessModifier(setUp);
        process.start(QStringLiteral(MVQ40_CLI), arguments);
        process.waitForStarted();
    }
    // What a started process came to: Status -2 when a signal ended it
    // (Signal), -1 when it did not end within the time.
    static CliRun Finished(QProcess& process, int timeoutMs = 30000)
    {
        CliRun run;
        if (!process.waitForFinished(timeoutMs) && process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        run.Status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        run.Signal = process.exitStatus() == QProcess::NormalExit ? 0 : process.exitCode();
        run.Out = process.readAllStandardOutput();
        run.Err = process.readAllStandardError();
        return run;
    }
    // The same for another program, such as a shell that hands mvq40-cli a
    // file name's raw bytes, which QProcess arguments cannot carry.
    CliRun RunProgram(const QString& program, const QStringList& arguments, const QStringList& environment = {},
                      int timeoutMs = 30000) const
    {
        QProcess process;
        Prepare(process, environment);
        process.start(program, arguments);
        if (!process.waitForStarted())
            return {};
        return Finished(process, timeoutMs);
    }

    QTemporaryDir Temp;
    QTemporaryDir Runtime; // made with mode 0700

  private:
    void Prepare(QProcess& process, const QStringList& environment) const
    {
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
    }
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
    // With --verbose: waits until the unit has received `count` requests
    // that match `request` (a line of the log is "<- " and the request);
    // false when they did not come within the time.
    bool AwaitRequests(const QRegularExpression& request, int count, int timeoutMs = 20000)
    {
        QElapsedTimer waited;
        waited.start();
        Process.setReadChannel(QProcess::StandardError);
        for (;;) {
            Log += Process.readAllStandardError();
            if (Requests(request) >= count)
                return true;
            if (waited.elapsed() > timeoutMs || Process.state() == QProcess::NotRunning)
                return false;
            Process.waitForReadyRead(100);
        }
    }
    int Requests(const QRegularExpression& request) const
    {
        int n = 0;
        for (const QByteArray& line : Log.split('\n'))
            if (line.startsWith("<- ") && request.match(QString::fromLatin1(line.mid(3))).hasMatch())
                ++n;
        return n;
    }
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
        Log += Process.readAllStandardError();
    }
    QProcess Process;
    QString Device;
    QByteArray Log; // what --verbose wrote, as far as it was read
};
