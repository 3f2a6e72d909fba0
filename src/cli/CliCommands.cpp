// The commands on project files alone: show, diff (of files or the
// device) and print.
#include "cli/Cli.h"

#include <QJsonArray>

#include "cli/ImagePrint.h"
#include "cli/OutputTargets.h"
#include "io/FilePaths.h"

// Operands[0] exists because ParseCommandLine refuses a show without its one operand. LoadFile has
// already reported a failure through Fail, so only the status is left to return.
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

// Loads the operands in order and stops at the first that can't be read, so a bad A means B is
// never loaded. The result of ShowDifferences becomes the command's status: CliOk when no setting
// differs, CliDifferent otherwise.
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

int Cli::Print()
{
    const QString& path = Options.Operands[0];
    // Asked before the project is loaded, so a refused output ends the command with nothing drawn.
    const QString refusal = ProjectOutputRefusal(Options.Output, {path});
    if (!refusal.isEmpty())
        return Fail(CliBadInput, QStringLiteral("%1 is not written: %2").arg(DisplayPath(Options.Output), refusal));
    ImageWords image{};
    if (!LoadFile(path, image))
        return CliBadInput;
    QString error;
    if (!PrintImageToPdf(Settings, image, path, Options.Output, &error))
        return Fail(CliBadInput, error);
    // Reached only once the PDF is written, so a failed print leaves no "pdf" entry in the
    // document.
    if (Options.Json)
        Document.insert(QStringLiteral("pdf"), DisplayPath(Options.Output));
    return CliOk;
}
