// The program folder at the start of a program, the same on every
// system: chosen from the executable and the per-user folder, which is
// made when it is missing; the executable's folder and INI file by name.
#include "io/ProgramFolder.h"

QString ProgramDirectoryOf(const QString& executablePath)
{
    const int cut = executablePath.lastIndexOf(QLatin1Char('/'));
    return executablePath.left(cut + 1);
}

QString IniPathOf(const QString& executablePath)
{
    const int nameStart = executablePath.lastIndexOf(QLatin1Char('/')) + 1;
    const int dot = executablePath.lastIndexOf(QLatin1Char('.'));
    if (dot >= nameStart)
        return executablePath.left(dot) + QStringLiteral(".INI");
    return executablePath + QStringLiteral(".INI");
}

bool MakeProgramFolder(ProgramFolder& folder)
{
    if (!folder.Problem.isEmpty())
        return false;
    if (folder.Portable)
        return true;
    const FolderMakeOutcome made = MakeFolder(folder.Directory);
    if (made.Status == FolderMakeStatus::Made)
        return true;
    folder.Problem = QStringLiteral("Unable to create ") + DisplayPath(folder.Directory) + QStringLiteral("\r\n");
    folder.ProblemDetails =
        made.Reason + QStringLiteral(".\nThe settings and projects of this program live in that folder.");
    return false;
}

ProgramFolder FindProgramFolder()
{
    ProgramFolder folder = ChooseProgramFolder(ExecutablePath(), UserDataFolder());
    if (!MakeProgramFolder(folder)) {
        folder.Directory.clear();
        folder.IniPath.clear();
    }
    return folder;
}
