// mvq40-cli: the device session, the project files and the printout of
// MVQ40 Setup on the command line.
#include <QCoreApplication>

#include <cstdio>
#include <memory>

#include "cli/Cli.h"
#include "cli/PdfPainting.h"
#include "projects/FilePaths.h"
#include "shell/ProgramFolder.h"

int main(int argc, char* argv[])
{
    // Arguments keep every byte, as file names do.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << PathFromBytes(QByteArray(argv[i]));
    CliOptions options;
    const QString problem = ParseCommandLine(arguments, options);
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "mvq40-cli: %s\nTry 'mvq40-cli --help'.\n", problem.toUtf8().constData());
        return CliBadInput;
    }
    if (options.Help) {
        std::fputs(UsageText().toUtf8().constData(), stdout);
        return CliOk;
    }
    if (options.Version) {
        std::printf("mvq40-cli %s\n", MVQ_VERSION);
        return CliOk;
    }
    // The printout needs fonts and a painter, never a display.
    std::unique_ptr<QCoreApplication> app;
    if (options.Command == QLatin1String("print")) {
        QString error;
        const PdfPainting* painting = LoadPdfPainting(&error);
        if (!painting) {
            std::fprintf(stderr, "mvq40-cli: %s\n", error.toUtf8().constData());
            return CliBadInput;
        }
        app.reset(painting->CreateApplication(argc, argv));
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QLatin1String(UserFolderName));
    return Cli(options).Run();
}
