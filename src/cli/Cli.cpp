#include "cli/Cli.h"
#include "cli/CliConnection.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <cerrno>
#include <cstdio>

#include "cli/ImagePrint.h"
#include "cli/OutputTargets.h"
#include "cli/ProjectIo.h"
#include "cli/SettingsOutput.h"
#include "core/model/SettingNames.h"
#include "core/model/SetupImage.h"
#include "core/profile/ProfileFile.h"
#include "io/FilePaths.h"
#include "io/ProgramFolder.h"
#include "io/Regional.h"
#include "io/SafeFile.h"
#include "io/StreamText.h"
#include "session/Trace.h"

namespace
{

// The INI file of the program folder: mvq40-setup.INI beside this
// program when it stands there (a portable copy), else in the user's
// data folder, as the window finds it. The user's data folder is made
// when it is missing, as the window makes it at its first start, so that
// the history is kept from the first command on; one that cannot be made
// is told by the history when it needs it, and the commands that need no
// folder still run.
QString ProgramIniPath()
{
    const QString executable = ExecutablePath();
    if (executable.isEmpty())
        return {};
    ProgramFolder folder =
        ChooseProgramFolder(ProgramDirectoryOf(executable) + QLatin1String(UserFolderName), UserDataFolder());
    MakeProgramFolder(folder);
    return folder.IniPath;
}

} // namespace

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

Cli::Cli(CliOptions options) : Options(std::move(options)), Settings(LocalizedCatalogue(UserDecimalSeparator()))
{
    Defaults = DefaultImage(Settings);
}

Cli::~Cli() = default;

int Cli::Run()
{
    Document.insert(QStringLiteral("command"), Options.Command);
    if (!OpenIni())
        return Finish(CliBadInput);
    const QString& c = Options.Command;
    int status = CliBadInput;
    if (c == QLatin1String("ports"))
        status = Ports();
    else if (c == QLatin1String("identify"))
        status = Identify();
    else if (c == QLatin1String("read"))
        status = Read();
    else if (c == QLatin1String("write"))
        status = Write();
    else if (c == QLatin1String("verify"))
        status = Verify();
    else if (c == QLatin1String("show"))
        status = Show();
    else if (c == QLatin1String("diff"))
        status = Diff();
    else if (c == QLatin1String("print"))
        status = Print();
    else if (c == QLatin1String("set"))
        status = Set();
    else if (c == QLatin1String("export"))
        status = Export();
    else if (c == QLatin1String("import"))
        status = Import();
    // ---- the transfer history
    else if (c == QLatin1String("history"))
        status = ShowHistory();
    else if (c == QLatin1String("record"))
        status = PrintRecord();
    else
        status = Fail(CliBadInput, QStringLiteral("unknown command %1").arg(TerminalLine(c)));
    return Finish(status);
}

bool Cli::OpenIni()
{
    IniPath = Options.Ini.isEmpty() ? ProgramIniPath() : Options.Ini;
    if (IniPath.isEmpty())
        return true;
    const FileReadOutcome read = ReadRegularFile(IniPath, IniSizeLimit);
    if (read.Status == FileReadStatus::Read) {
        Ini = ProfileFile(std::string_view(read.Bytes.constData(), size_t(read.Bytes.size())));
        return true;
    }
    // The program folder's INI file may be missing (its settings take
    // their defaults); one named on the command line must be there.
    if (read.Status == FileReadStatus::Missing && Options.Ini.isEmpty())
        return true;
    Fail(CliBadInput, ReadErrorLine(IniPath, read, IniSizeLimit));
    return false;
}

bool Cli::LoadFile(const QString& path, ImageWords& image)
{
    QString error;
    if (LoadProjectFile(path, Settings, image, &error))
        return true;
    Fail(CliBadInput, error);
    return false;
}

bool Cli::CalibrationShownFor(const ImageWords& image) const
{
    return CalibrationShown(Ini.GetBool("Setup", "Calibrate", false), image);
}

int Cli::Show()
{
    const QString& path = Options.Operands[0];
    ImageWords image{};
    if (!LoadFile(path, image))
        return CliBadInput;
    if (Options.Json)
        Document.insert(QStringLiteral("file"), DisplayPath(path));
    ShowSettings(image);
    return CliOk;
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

int Cli::Diff()
{
    const DeviceReadOutcome firstSource = LoadSource(Options.Operands[0]);
    if (firstSource.Status != DeviceReadStatus::Read)
        return Failed(firstSource);
    const DeviceReadOutcome secondSource = LoadSource(Options.Operands[1]);
    if (secondSource.Status != DeviceReadStatus::Read)
        return Failed(secondSource);
    const ImageWords& first = firstSource.Image;
    const ImageWords& second = secondSource.Image;
    const QString firstName = DisplayPath(Options.Operands[0]);
    const QString secondName = DisplayPath(Options.Operands[1]);
    if (Options.Json)
        Document.insert(QStringLiteral("sources"), QJsonArray{firstName, secondName});
    return ShowDifferences(first, second, firstName, secondName);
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

int Cli::Print()
{
    const QString& path = Options.Operands[0];
    const QString refusal = ProjectOutputRefusal(Options.Output, {path});
    if (!refusal.isEmpty())
        return Fail(CliBadInput, QStringLiteral("%1 is not written: %2").arg(DisplayPath(Options.Output), refusal));
    ImageWords image{};
    if (!LoadFile(path, image))
        return CliBadInput;
    QString error;
    if (!PrintImageToPdf(Settings, image, path, Options.Output, &error))
        return Fail(CliBadInput, error);
    if (Options.Json)
        Document.insert(QStringLiteral("pdf"), DisplayPath(Options.Output));
    return CliOk;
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
