#include <QApplication>
#include <QIcon>

#include <csignal>
#include <cstdio>

#include "io/ProgramFolder.h"
#include "window/CloseSignals.h"
#include "window/MVQ40a.h"

namespace
{

// Tells the user why the program cannot start, in a box and on the
// standard error stream (for a start from a terminal).
void ReportNoFolder(const ProgramFolder& folder)
{
    std::fprintf(stderr, "mvq40-setup: %s\n%s\n", qPrintable(folder.Problem.trimmed()),
                 qPrintable(folder.ProblemDetails));
    MessageBoxDialogs(nullptr).ErrorBox(folder.Problem, folder.ProblemDetails);
}

} // namespace

int main(int argc, char* argv[])
{
    // A trace file whose reader went away (a FIFO, a pipe) is a write
    // error the trace reports, never the end of the program.
    std::signal(SIGPIPE, SIG_IGN);
    // A file grown past the size limit (`ulimit -f`) is a failed write
    // with its message, never the end of the program.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    // The name the system knows the program by (its per-user folder, the
    // window class); the titles the user sees are set by the window.
    QApplication::setApplicationName(QLatin1String(UserFolderName));
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128})
        icon.addFile(QStringLiteral(":/icons/%1x%1/mvq40-setup.png").arg(size));
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QStringLiteral("mvq40-setup"));
    const ProgramFolder folder = FindProgramFolder();
    if (!folder.Problem.isEmpty()) {
        ReportNoFolder(folder);
        return 1;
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
    app.exec();
    return 0;
}
