// What the commands of the command line share: the message of a failure,
// the lines and the document on standard output, the end of a run, and a
// project file's settings loaded and shown. It calls no command.
#include "cli/Cli.h"
#include "cli/CliConnection.h"

#include <QJsonDocument>

#include <cerrno>
#include <cstdio>

#include "cli/ProjectIo.h"
#include "cli/SettingsOutput.h"
#include "core/model/SettingNames.h"
#include "core/model/SetupImage.h"
#include "io/FilePaths.h"
#include "io/StreamText.h"
#include "session/Trace.h"

QString TerminalLine(const QString& line)
{
    const QByteArray bytes = line.toUtf8();
    return QString::fromStdString(Session::Trace::Escaped(std::string_view(bytes.constData(), size_t(bytes.size())),
                                                          Session::Trace::Kept::AllButControls));
}

QString TerminalText(const QString& message)
{
    QStringList lines = QString(message).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(u'\n');
    for (QString& line : lines) {
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        line = TerminalLine(line);
    }
    while (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines.join(u'\n');
}

void WriteText(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    WriteStreamBytes(stream, bytes.constData(), size_t(bytes.size()));
}

int Cli::Fail(int status, const QString& message)
{
    WriteText(stderr, QStringLiteral("mvq40-cli: ") + TerminalText(message) + QLatin1Char('\n'));
    if (Options.Json && !Document.contains(QStringLiteral("error")))
        Document.insert(QStringLiteral("error"), message);
    return status;
}

void Cli::WriteOut(const QByteArray& bytes)
{
    errno = 0;
    if (WriteStreamBytes(stdout, bytes.constData(), size_t(bytes.size())) != size_t(bytes.size()) &&
        StdoutFailure.isEmpty())
        StdoutFailure = SystemReason(errno ? errno : EIO);
}

void Cli::Line(const QString& text)
{
    if (!Options.Json)
        WriteOut((TerminalLine(text) + QLatin1Char('\n')).toUtf8());
}

void Cli::OutcomeLine(const QString& text)
{
    Outcome = text;
    Line(text);
}

int Cli::Finish(int status)
{
    // The trace and standard output never stop a transfer; once the
    // command is done, an output that failed is a failure of its own.
    QString traceFailure;
    if (Connection && !Connection->LineTrace.WriteError().isEmpty())
        traceFailure = QStringLiteral("Error writing the trace %1: %2")
                           .arg(Options.Trace == QLatin1String("-") ? QStringLiteral("on standard error")
                                                                    : DisplayPath(Options.Trace),
                                Connection->LineTrace.WriteError());
    // An output that failed is the news that counts: whatever the command
    // found (differences, verify errors), the user did not get all of it.
    if (!traceFailure.isEmpty()) {
        status = CliBadInput;
        Fail(status, traceFailure);
    }
    if (Options.Json) {
        Document.insert(QStringLiteral("status"), status);
        WriteOut(DocumentStream.IsOpen() ? DocumentStream.Close(Document)
                                         : QJsonDocument(Document).toJson(QJsonDocument::Indented));
    }
    errno = 0;
    if (std::fflush(stdout) != 0 && StdoutFailure.isEmpty())
        StdoutFailure = SystemReason(errno ? errno : EIO);
    if (StdoutFailure.isEmpty() && std::ferror(stdout))
        StdoutFailure = SystemReason(EIO);
    if (!StdoutFailure.isEmpty()) {
        WriteText(stderr, QStringLiteral("mvq40-cli: Error writing the standard output: %1\n").arg(StdoutFailure));
        // What the command came to, where the user can still see it.
        if (!Outcome.isEmpty())
            WriteText(stderr, QStringLiteral("mvq40-cli: ") + TerminalLine(Outcome) + QLatin1Char('\n'));
        status = CliBadInput;
    }
    return status;
}

bool Cli::LoadFile(const QString& path, ImageWords& image)
{
    const ProjectLoadOutcome loaded = LoadProjectFile(path, Settings);
    if (loaded.Status == ProjectLoadStatus::Loaded) {
        image = loaded.Image;
        return true;
    }
    Fail(CliBadInput, loaded.Reason);
    return false;
}

bool Cli::CalibrationShownFor(const ImageWords& image) const
{
    return CalibrationShown(Ini.GetBool("Setup", "Calibrate", false), image);
}

void Cli::ShowSettings(const ImageWords& image)
{
    const ImageNames names(Settings, CalibrationShownFor(image));
    if (Options.Json) {
        Document.insert(QStringLiteral("settings"), SettingsJson(names, image, Defaults));
        Document.insert(QStringLiteral("invalid"), ValuesJson(names.InvalidSettings(image)));
        Document.insert(QStringLiteral("words"), WordsJson(image));
    }
    for (const QString& line : SettingLines(names, image, Defaults))
        Line(line);
}

int Cli::ShowDifferences(const ImageWords& first, const ImageWords& second, const QString& firstName,
                         const QString& secondName)
{
    const ImageNames names(Settings, CalibrationShownFor(first) || CalibrationShownFor(second));
    const std::vector<SettingDifference> differences = names.Differences(first, second);
    if (Options.Json)
        Document.insert(QStringLiteral("differences"), DifferencesJson(differences, firstName, secondName));
    for (const QString& line : DifferenceLines(differences, firstName, secondName))
        Line(line);
    return differences.empty() ? CliOk : CliDifferent;
}
