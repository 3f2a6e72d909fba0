/*
 * Runs the simulated unit as a child process for as long as the Demo object lives. Start() finds
 * the installed files, makes the folder, takes a lock in it, writes the INI file if there is none,
 * launches the unit and waits for the line naming its device. Until that line has come, everything
 * sits in a local Unit, so an early return ends the process and frees the lock through the Unit's
 * destructor. Only a full success moves it into Running, which Summary() takes as the sign that
 * there is something to describe.
 */
#include "window/Demo.h"

#include <QDir>
#include <QObject>
#include <QProcess>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "io/FilePaths.h"
#include "io/ProgramFolder.h"
#include "io/SafeFile.h"

namespace
{

// The unit's names in the demo's device/ folder, where it runs.
const QString DeviceFolder = QStringLiteral("device/");
const QString Memory = QStringLiteral("memory.DHX");
// The same name goes into the INI file's COM1 entry and to the unit as --link; the two must agree,
// or the port leads nowhere.
const QString Link = QStringLiteral("zqt52");
// How long the unit may take to name its device.
constexpr int StartMs = 10000;

// The order of the candidates is the order of preference; empty when none is a regular file.
QString FirstOf(const QStringList& candidates)
{
    for (const QString& path : candidates)
        if (InfoOf(path).Regular)
            return path;
    return {};
}

// The folder must end with "/", as the names are simply appended: "/usr/bin/" gives
// "/usr/lib/mvq40-setup/zqt52-sim" first.
QStringList UnitCandidates(const QString& programDirectory)
{
    // Without "..": the paths are shown to the user.
    return {QDir::cleanPath(programDirectory + QStringLiteral("../lib/mvq40-setup/zqt52-sim")),
            QDir::cleanPath(programDirectory + QStringLiteral("../tools/zqt52-sim/zqt52-sim"))};
}

QStringList DeviceCandidates(const QString& programDirectory)
{
    return {QDir::cleanPath(programDirectory + QStringLiteral("../lib/mvq40-setup/demo/device.DHX"))};
}

DemoStartOutcome Failed(DemoStartStatus status, const QString& reason, const QString& details)
{
    return {status, reason, details};
}

} // namespace

// The destructor's order matters: the process is ended before the lock is closed, so that no other
// demo can start on the memory file while this unit may still be writing it.
struct Demo::Unit {
    int Lock = -1;
    QProcess Process;
    QString Device;
    ~Unit()
    {
        if (Process.state() != QProcess::NotRunning) {
            // SIGTERM: the unit writes its memory and ends.
            Process.terminate();
            // Up to five seconds for the unit to save; after that it is killed, and the short
            // second wait collects it.
            if (!Process.waitForFinished(5000)) {
                Process.kill();
                Process.waitForFinished(1000);
            }
        }
        // Closing the descriptor drops the lock. The unit holds no copy of it, since O_CLOEXEC
        // closes it there when the unit's program is started.
        if (Lock >= 0)
            ::close(Lock);
    }
};

QString DemoUnitPath(const QString& programDirectory)
{
    return FirstOf(UnitCandidates(programDirectory));
}

QString DemoDevicePath(const QString& programDirectory)
{
    return FirstOf(DeviceCandidates(programDirectory));
}

Demo::Demo(QStringList options) : Options(std::move(options))
{
    // Taken out of the options as well as noted, since the remaining ones are passed to the unit
    // as they stand.
    Keep = Options.removeAll(QStringLiteral("--keep")) > 0;
}

Demo::~Demo() = default;

QString Demo::Summary() const
{
    if (!Running)
        return {};
    return QStringLiteral("Simulated programmer unit on %1 (COM1), process %2; the device holds %3\n"
                          "and keeps what the program writes in %4 until the next demo.")
        .arg(DisplayPath(Running->Device))
        .arg(Running->Process.processId())
        .arg(DisplayPath(StartFile), DisplayPath(Folder + DeviceFolder + Memory));
}

DemoStartOutcome Demo::Start(const QString& executable, const QString& userDataFolder)
{
    const QString programDirectory = ProgramDirectoryOf(executable);
    const QString unit = DemoUnitPath(programDirectory);
    const QString device = DemoDevicePath(programDirectory);
    if (unit.isEmpty() || device.isEmpty()) {
        // Lists the places only of what was not found.
        const QStringList looked = (unit.isEmpty() ? UnitCandidates(programDirectory) : QStringList()) +
                                   (device.isEmpty() ? DeviceCandidates(programDirectory) : QStringList());
        QStringList shown;
        for (const QString& path : looked)
            shown << DisplayPath(path);
        return Failed(DemoStartStatus::NotInstalled,
                      QStringLiteral("The demo's simulated programmer unit is not installed."),
                      QStringLiteral("Looked for:\n%1").arg(shown.join(QLatin1Char('\n'))));
    }
    if (userDataFolder.isEmpty())
        return Failed(DemoStartStatus::NoFolder, QStringLiteral("The demo has no folder."),
                      QStringLiteral("Neither XDG_DATA_HOME nor HOME is an absolute path."));
    // Set before anything else is made, because IniPath() is built from it.
    Folder = userDataFolder + QStringLiteral("demo/");
    const QString deviceFolder = Folder + DeviceFolder;
    const FolderMakeOutcome made = MakeFolder(deviceFolder);
    if (made.Status != FolderMakeStatus::Made)
        return Failed(DemoStartStatus::NoFolder, QStringLiteral("The demo's folder cannot be made."),
                      QStringLiteral("%1: %2").arg(DisplayPath(deviceFolder), made.Reason));

    auto running = std::make_unique<Unit>();
    // One demo at a time: a second would start a second unit on the same
    // link and memory file.
    running->Lock = ::open(PathToBytes(deviceFolder + QStringLiteral("lock")).constData(),
                           O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (running->Lock < 0)
        return Failed(
            DemoStartStatus::NoFolder, QStringLiteral("The demo's folder cannot be used."),
            QStringLiteral("%1: %2").arg(DisplayPath(deviceFolder + QStringLiteral("lock")), SystemReason(errno)));
    // LOCK_NB answers at once instead of waiting for the other demo to end. The lock belongs to
    // the open file, not to its existence: a "lock" file left in the folder does not block the
    // next start.
    if (::flock(running->Lock, LOCK_EX | LOCK_NB) != 0)
        return Failed(DemoStartStatus::Running, QStringLiteral("The demo runs already."),
                      QStringLiteral("Another demo uses %1; close it first.").arg(DisplayPath(Folder)));

    // The demo's COM1 is the unit's link, named from the INI file's folder.
    if (!InfoOf(IniPath()).Exists) {
        // An INI file that exists is left alone, so settings changed in an earlier demo stay.
        const FileWriteOutcome written =
            WriteWholeFile(IniPath(), QByteArrayLiteral("[Setup]\r\nCommPort=COM1\r\n\r\n[Ports]\r\nCOM1=device/") +
                                          PathToBytes(Link) + QByteArrayLiteral("\r\n"));
        if (written.Status != FileWriteStatus::Written)
            return Failed(DemoStartStatus::NoFolder, QStringLiteral("The demo's INI file cannot be written."),
                          QStringLiteral("%1: %2").arg(DisplayPath(IniPath()), written.Reason));
    }

    // With --keep but no memory file yet, the demo's own device file is loaded.
    const bool fromMemory = Keep && InfoOf(deviceFolder + Memory).Regular;
    StartFile = fromMemory ? deviceFolder + Memory : device;
    QProcess& process = running->Process;
    process.setProgram(unit);
    process.setArguments(QStringList{QStringLiteral("--load"), fromMemory ? Memory : device, QStringLiteral("--dump"),
                                     Memory, QStringLiteral("--link"), Link} +
                         Options);
    // The unit runs in the device folder (its names there are short and
    // exact, whatever bytes the folder's path has) and ends when the
    // program does, even when the program is killed.
    const QByteArray where = PathToBytes(deviceFolder);
    // Taken before the fork, for the child to compare with.
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([where, parent] {
        if (::chdir(where.constData()) != 0)
            ::_exit(127);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the program died before prctl took effect, no death signal would come; the child then
        // has another parent and ends here by itself.
        if (::getppid() != parent)
            ::_exit(0);
    });
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(StartMs))
        return Failed(DemoStartStatus::UnitFailed,
                      QStringLiteral("The demo's simulated programmer unit does not start."),
                      QStringLiteral("%1: %2").arg(DisplayPath(unit), process.errorString()));
    // Its first line names its device.
    QByteArray said;
    // The line may come in pieces; each wait has the full time anew, and a wait without output
    // ends the loop.
    while (!said.contains('\n') && process.state() == QProcess::Running)
        if (process.waitForReadyRead(StartMs))
            said += process.readAllStandardOutput();
        else
            break;
    if (!said.contains('\n')) {
        // Gives the unit a moment to end, so that its error text is complete before it is shown as
        // the reason.
        process.waitForFinished(1000);
        const QString told = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        return Failed(DemoStartStatus::UnitFailed,
                      QStringLiteral("The demo's simulated programmer unit does not start."),
                      told.isEmpty() ? QStringLiteral("It ended without naming its device.") : told);
    }
    // Only what precedes the first line break: "/dev/pts/5\n" gives "/dev/pts/5".
    running->Device = PathFromBytes(said.left(said.indexOf('\n')));
    // What it says later (its log with --verbose) goes to the terminal.
    QObject::connect(&process, &QProcess::readyReadStandardError, &process, [&process] {
        const QByteArray text = process.readAllStandardError();
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    });
    // Read and dropped, so that later output does not pile up in the process's buffer.
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &process,
                     [&process] { process.readAllStandardOutput(); });
    // Moves only the pointer; the Unit stays where it is, so the references to its process held by
    // the two handlers remain valid.
    Running = std::move(running);
    return {};
}
