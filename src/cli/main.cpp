// mvq40-cli: the device session, the project files and the printout of
// MVQ40 Setup on the command line.
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <memory>

#include "cli/Cli.h"
#include "cli/CliSignals.h"
#include "cli/PdfPainting.h"
#include "io/CommandLine.h"
#include "io/ProgramFolder.h"
#include "io/StreamText.h"

namespace
{

// Whether --json stands among the options, wherever the parser stopped.
bool JsonAsked(const QStringList& arguments)
{
    for (const QString& arg : arguments) {
        if (arg == QLatin1String("--"))
            return false;
        if (arg == QLatin1String("--json"))
            return true;
    }
    return false;
}

// A failure before any command ran: the message on standard error, and
// with --json the document all outcomes give. A usage problem is one line
// that may name an argument as it was given, new lines and all.
int Refuse(bool json, const QString& message, bool usage)
{
    WriteText(stderr, QStringLiteral("mvq40-cli: ") + (usage ? TerminalLine(message) : TerminalText(message)) +
                          QLatin1Char('\n') + (usage ? QStringLiteral("Try 'mvq40-cli --help'.\n") : QString()));
    if (json) {
        const QJsonObject document{{QStringLiteral("status"), CliBadInput}, {QStringLiteral("error"), message}};
        const QByteArray bytes = QJsonDocument(document).toJson(QJsonDocument::Indented);
        WriteStreamBytes(stdout, bytes.constData(), size_t(bytes.size()));
    }
    return CliBadInput;
}

} // namespace

int main(int argc, char* argv[])
{
    InstallCliSignals();
    // Arguments keep every byte, as file names do.
    const QStringList arguments = CommandLineArguments(argc, argv);
    CliOptions options;
    const QString problem = ParseCommandLine(arguments, options);
    if (!problem.isEmpty())
        return Refuse(JsonAsked(arguments), problem, true);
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
    if (options.Command == QLatin1String("print") || options.Command == QLatin1String("record")) {
        QString error;
        const PdfPainting* painting = LoadPdfPainting(&error);
        if (!painting)
            return Refuse(options.Json, error, false);
        app.reset(painting->CreateApplication(argc, argv));
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QLatin1String(UserFolderName));
    const int status = Cli(options).Run();
    // A close signal during a write waited for its end and its result.
    if (const int signal = HeldSignal()) {
        std::fflush(stdout);
        std::fprintf(stderr, "mvq40-cli: %s came during the write; the write and its verify were finished first\n",
                     SignalName(signal));
    }
    return status;
}
