// The command line's run: the INI file opened and the command chosen. The
// commands are in the files of their subjects (CliCommands.cpp,
// DeviceCommands.cpp, SettingsData.cpp, HistoryCommands.cpp,
// RecordPrint.cpp); what they share is in CliOutput.cpp.
#include "cli/Cli.h"
#include "cli/CliConnection.h"

#include "core/model/SetupImage.h"
#include "core/profile/ProfileFile.h"
#include "io/FilePaths.h"
#include "io/ProgramFolder.h"
#include "io/Regional.h"
#include "io/SafeFile.h"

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
