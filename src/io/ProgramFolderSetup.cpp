// The program folder at the start of a program, the same on every
// system: chosen from the executable and the per-user folder, which is
// made when it is missing.
#include "io/ProgramFolder.h"

bool MakeProgramFolder(ProgramFolder& folder)
{
    if (!folder.Problem.isEmpty())
        return false;
    if (folder.Portable)
        return true;
    QString reason;
    if (MakeFolder(folder.Directory, &reason))
        return true;
    folder.Problem = QStringLiteral("Unable to create ") + DisplayPath(folder.Directory) + QStringLiteral("\r\n");
    folder.ProblemDetails =
        reason + QStringLiteral(".\nThe settings and projects of this program live in that folder.");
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
