#include "cli/CliOptions.h"

#include <array>

namespace
{

struct CommandShape {
    const char* Name;
    int Operands;     // at least
    int MostOperands; // at most; -1: no bound
    enum { NoOutput, OptionalOutput, RequiredOutput } Output;
    const char* Usage;
    const char* Summary; // for --help
};

constexpr std::array<CommandShape, 13> Commands = {{
    {"ports", 0, 0, CommandShape::NoOutput, "ports", "the serial ports found and the COM names the INI file maps"},
    {"identify", 0, 0, CommandShape::NoOutput, "identify", "connect; print the unit and its version"},
    {"read", 0, 0, CommandShape::OptionalOutput, "read [-o FILE.DHX]",
     "read the device; print its settings; with -o save them as a project file"},
    {"write", 1, 1, CommandShape::NoOutput, "write FILE.DHX [--dry-run] [--expect FILE|DESCRIPTION]",
     "read the device, list the settings to change, write the project file and verify it"},
    {"verify", 1, 1, CommandShape::NoOutput, "verify FILE.DHX",
     "read the device and compare it with the file, by setting"},
    {"show", 1, 1, CommandShape::NoOutput, "show FILE.DHX", "the settings of a project file"},
    {"diff", 2, 2, CommandShape::NoOutput, "diff A B",
     "two images by setting; A or B may be a file or the word \"device\""},
    {"print", 1, 1, CommandShape::RequiredOutput, "print FILE.DHX -o OUT.pdf",
     "the one-page printout of a project file as PDF"},
    // Settings as data.
    {"set", 2, -1, CommandShape::OptionalOutput, "set FILE.DHX [-o OUT.DHX] \"NAME=VALUE\"...",
     "changes settings by their names as show prints them, as the window's pages do"},
    {"export", 1, -1, CommandShape::OptionalOutput, "export FILE.DHX... --csv|--json [-o FILE]",
     "the settings of project files as a table, one row a project"},
    {"import", 1, 1, CommandShape::RequiredOutput, "import TABLE.csv -o FOLDER [--replace] [--base FILE.DHX]",
     "one project file a row of the table into the folder"},
    {"history", 0, 1, CommandShape::NoOutput, "history [all|N]",
     "the 20 newest transfer records (all: every one); N: record N whole, with its differences"},
    {"record", 0, 0, CommandShape::RequiredOutput,
     "record [--as-found N] [--as-left N] [--by NAME] [--note TEXT] -o OUT.pdf",
     "the commissioning record of a write as PDF (default: the last port's latest write)"},
}};

const CommandShape* ShapeOf(const QString& name)
{
    for (const CommandShape& shape : Commands)
        if (name == QLatin1String(shape.Name))
            return &shape;
    return nullptr;
}

} // namespace

QString UsageText()
{
    QString text =
        QStringLiteral("Usage: mvq40-cli [--port NAME|DEVICE] [--ini FILE] [--trace FILE|-] [--json] COMMAND ...\n\n");
    // Each command's usage as the parser gives it, its summary in a column.
    // (one longer than the column on a line of its own).
    for (const CommandShape& shape : Commands) {
        const QLatin1String usage(shape.Usage);
        if (usage.size() > 25)
            text += QStringLiteral("  %1\n  %2  %3\n").arg(usage).arg(QString(), -25).arg(QLatin1String(shape.Summary));
        else
            text += QStringLiteral("  %1  %2\n").arg(usage, -25).arg(QLatin1String(shape.Summary));
    }
    return text +
           QStringLiteral("\n"
                          "  --port NAME|DEVICE  COM1..COM9 as the INI file's [Ports] maps them, or a device path;\n"
                          "                      without it the INI file's [Setup] CommPort\n"
                          "  --ini FILE          the INI file (default: mvq40-setup.INI in the program folder)\n"
                          "  --trace FILE|-      every line sent and received, with milliseconds, to FILE (- standard "
                          "error)\n"
                          "  --json              one JSON document on standard output\n"
                          "\n"
                          "Exit status: 0 success, 1 bad usage, a bad file or an output that failed,\n"
                          "2 the link failed, 3 differences found or verify errors, 4 a blank device.\n");
}

QString ParseCommandLine(const QStringList& arguments, CliOptions& options)
{
    bool optionsEnded = false;
    QStringList words;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (optionsEnded || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
            words << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (arg == QLatin1String("--json")) {
            options.Json = true;
            continue;
        }
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            options.Help = true;
            continue;
        }
        if (arg == QLatin1String("--version")) {
            options.Version = true;
            continue;
        }
        if (arg == QLatin1String("--csv")) {
            options.Csv = true;
            continue;
        }
        if (arg == QLatin1String("--replace")) {
            options.Replace = true;
            continue;
        }
        if (arg == QLatin1String("--dry-run")) {
            options.DryRun = true;
            continue;
        }
        // Options with a value: "--port COM3" or "--port=COM3".
        QString name = arg;
        QString value;
        bool hasValue = false;
        const qsizetype equals = arg.indexOf(QLatin1Char('='));
        if (arg.startsWith(QLatin1String("--")) && equals > 0) {
            name = arg.left(equals);
            value = arg.mid(equals + 1);
            hasValue = true;
        }
        QString* target = nullptr;
        if (name == QLatin1String("--port"))
            target = &options.Port;
        else if (name == QLatin1String("--ini"))
            target = &options.Ini;
        else if (name == QLatin1String("--trace"))
            target = &options.Trace;
        else if (name == QLatin1String("-o") || name == QLatin1String("--output"))
            target = &options.Output;
        else if (name == QLatin1String("--expect"))
            target = &options.Expect;
        else if (name == QLatin1String("--as-found"))
            target = &options.AsFound;
        else if (name == QLatin1String("--as-left"))
            target = &options.AsLeft;
        else if (name == QLatin1String("--base"))
            target = &options.Base;
        else if (name == QLatin1String("--by"))
            target = &options.By;
        else if (name == QLatin1String("--note"))
            target = &options.Note;
        if (!target)
            return QStringLiteral("unknown option %1").arg(arg);
        if (!hasValue) {
            if (i + 1 >= arguments.size())
                return QStringLiteral("%1 needs a value").arg(name);
            value = arguments[++i];
        }
        if (value.isEmpty())
            return QStringLiteral("%1 needs a value").arg(name);
        *target = value;
    }
    if (options.Help || options.Version)
        return {};
    if (words.isEmpty())
        return QStringLiteral("no command given");
    options.Command = words.takeFirst();
    options.Operands = words;
    const CommandShape* shape = ShapeOf(options.Command);
    if (!shape)
        return QStringLiteral("unknown command %1").arg(options.Command);
    if (options.Operands.size() < shape->Operands ||
        (shape->MostOperands >= 0 && options.Operands.size() > shape->MostOperands))
        return QStringLiteral("usage: mvq40-cli %1").arg(QLatin1String(shape->Usage));
    if ((!options.AsFound.isEmpty() || !options.AsLeft.isEmpty()) && options.Command != QLatin1String("record"))
        return QStringLiteral("%1 takes no --as-found or --as-left").arg(options.Command);
    if ((!options.By.isEmpty() || !options.Note.isEmpty()) && options.Command != QLatin1String("record"))
        return QStringLiteral("%1 takes no --by or --note").arg(options.Command);
    if (shape->Output == CommandShape::NoOutput && !options.Output.isEmpty())
        return QStringLiteral("%1 takes no -o").arg(options.Command);
    if (shape->Output == CommandShape::RequiredOutput && options.Output.isEmpty())
        return QStringLiteral("usage: mvq40-cli %1").arg(QLatin1String(shape->Usage));
    if (options.Csv && options.Command != QLatin1String("export"))
        return QStringLiteral("%1 takes no --csv").arg(options.Command);
    if (options.Replace && options.Command != QLatin1String("import"))
        return QStringLiteral("%1 takes no --replace").arg(options.Command);
    if (!options.Base.isEmpty() && options.Command != QLatin1String("import"))
        return QStringLiteral("%1 takes no --base").arg(options.Command);
    if ((options.DryRun || !options.Expect.isEmpty()) && options.Command != QLatin1String("write"))
        return QStringLiteral("%1 takes no %2")
            .arg(options.Command, options.DryRun ? QStringLiteral("--dry-run") : QStringLiteral("--expect"));
    if (options.Command == QLatin1String("export") && !options.Csv && !options.Json)
        return QStringLiteral("usage: mvq40-cli %1").arg(QLatin1String(shape->Usage));
    if (options.Command == QLatin1String("export") && options.Csv && options.Json && options.Output.isEmpty())
        return QStringLiteral("export with --csv and --json needs -o FILE for the table");
    return {};
}
