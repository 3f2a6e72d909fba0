#include <QApplication>
#include <QIcon>

#include <cstdio>

#include "io/FilePaths.h"
#include "io/ProgramFolder.h"
#include "window/CloseSignals.h"
#include "window/Demo.h"
#include "window/MVQ40a.h"
#include "window/WindowGone.h"
#include "window/WriteSignals.h"

namespace
{

// Tells the user why the program cannot start, in a box and on the
// standard error stream (for a start from a terminal).
void ReportCannotStart(const QString& problem, const QString& details)
{
    std::fprintf(stderr, "mvq40-setup: %s\n%s\n", qPrintable(problem.trimmed()), qPrintable(details));
    MessageBoxDialogs(nullptr).ErrorBox(problem, details);
}

} // namespace

int main(int argc, char* argv[])
{
    IgnoreWriteSignals();
    QApplication app(argc, argv);
    // The name the system knows the program by (its per-user folder, the
    // window class); the titles the user sees are set by the window.
    QApplication::setApplicationName(QLatin1String(UserFolderName));
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128})
        icon.addFile(QStringLiteral(":/icons/%1x%1/mvq40-setup.png").arg(size));
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QStringLiteral("mvq40-setup"));
    // --demo [--keep] [unit options]: the demo, in a folder of its own
    // with a simulated programmer unit (window/Demo.h).
    const QStringList arguments = QCoreApplication::arguments();
    std::unique_ptr<Demo> demo;
    ProgramFolder folder;
    if (arguments.size() > 1 && arguments[1] == QLatin1String("--demo")) {
        demo = std::make_unique<Demo>(arguments.mid(2));
        const DemoStartOutcome started = demo->Start(ExecutablePath(), UserDataFolder());
        if (started.Status != DemoStartStatus::Started) {
            ReportCannotStart(started.Reason, started.Details);
            return 1;
        }
        std::printf("%s\n", qPrintable(demo->Summary()));
        std::fflush(stdout);
        folder.Directory = demo->Directory();
        folder.IniPath = demo->IniPath();
    } else {
        folder = FindProgramFolder();
        if (!folder.Problem.isEmpty()) {
            ReportCannotStart(folder.Problem, folder.ProblemDetails);
            return 1;
        }
    }
    // Taken over before the window exists: a logout while it starts up
    // closes it as Exit does once it is there.
    CloseSignals closeSignals;
    Environment env;
    env.ProgramDirectory = folder.Directory;
    env.IniPath = folder.IniPath;
    TMVQ40Setup window(std::move(env));
    QObject::connect(&closeSignals, &CloseSignals::Received, &window, &TMVQ40Setup::CloseBySignal);
    closeSignals.Listen();
    // Its window destroyed by another program, it closes as by the close
    // button: after a running transfer, with the INI file written.
    const WindowGoneWatch windowGone(&window, [&window] { window.close(); });
    app.exec();
    return 0;
}
